/*
 * Checks the renderer script command SaveFrame, which writes the frame last presented through the
 * fake window's memory surface as a 24-bit BMP. The recording backend presents the fixed 3 x 2
 * frame kFrame each time a frame renders. The tests read the file back to check header fields and
 * bottom-up padded rows. Failures must log a single error naming the file, leave an existing file
 * unchanged, refuse non-string arguments and refuse a missing window.
 */
#include "RendererFixture.h"
#include "e2e/ScratchDirectory.h"
#include "render/FrameSaver.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A 3 x 2 frame of distinct colours, top row first: its rows need padding in a BMP.
const std::vector<std::uint32_t> kFrame = {0x00ff0000, 0x0000ff00, 0x000000ff,
                                           0x00102030, 0x00ffffff, 0x00000000};

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Reads a little-endian 32-bit value; the top byte is cast first so that its shift by 24 is
    // done unsigned.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

class FrameSaverTest : public RendererTest {
protected:
    Renderer* PresentingRenderer()
    {
        Renderer* renderer = CreateRenderer("RECORDING");
        // Each RenderFrame now presents kFrame at 3 x 2 to the window's surface.
        if (renderer != nullptr) Recorder(renderer).PresentThrough(window->surface, kFrame, 3, 2);
        return renderer;
    }
    void SaveFrame(Renderer& renderer, const std::string& path)
    {
        const std::string script = "R() { SaveFrame(\"" + path + "\") }";
        Run(renderer, script.c_str());
    }
    ScratchDirectory scratch{"frame_saver"};
};

TEST_F(FrameSaverTest, WritesTheLastPresentedFrameAsA24BitBmpTopRowLast)
{
    Renderer* renderer = PresentingRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->RenderFrame(0.1f);
    const std::string path = scratch / "frame.bmp";
    SaveFrame(*renderer, path);
    EXPECT_EQ(CountInLog("*** ERROR"), 0) << LogText();

    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // A 54-byte header plus two rows. Each row holds 3 pixels of 3 bytes, 9 bytes, padded to the
    // next multiple of 4, which is 12.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Width at offset 18, height at 22 and bits per pixel at 28, as in the standard BMP header.
    EXPECT_EQ(Word(bytes, 18), 3u);
    EXPECT_EQ(Word(bytes, 22), 2u);
    EXPECT_EQ(bytes[28], 24);
    // Bottom-up rows of blue, green, red, each padded to 12 bytes.
    const std::vector<std::uint8_t> rows = {0x30, 0x20, 0x10, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()), rows);
}

struct FailureCase {
    const char* what;
    bool present;
    std::string file;  // inside the scratch directory
    std::string message;
};

TEST_F(FrameSaverTest, FailuresNameTheFileAndLeaveAFormerFileAlone)
{
    Renderer* renderer = PresentingRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    const std::string former = scratch / "former.bmp";
    // A file that must survive both failures unchanged.
    std::ofstream(former) << "former";
    const std::vector<FailureCase> cases = {
        {"nothing presented yet", false, "former.bmp", "no frame has been presented yet"},
        {"a directory that does not exist", true, "missing/frame.bmp", "file error could not open"},
    };
    for (const FailureCase& c : cases) {
        // Cleared per case so the error count covers only that case.
        Log().clear();
        // The first case renders nothing before saving, and the second presents a frame but
        // targets a directory that does not exist.
        if (c.present) renderer->RenderFrame(0.1f);
        const std::string path = scratch / c.file;
        SaveFrame(*renderer, path);
        EXPECT_EQ(CountInLog("*** ERROR"), 1) << c.what << "\n" << LogText();
        EXPECT_NE(LogText().find(c.message), std::string::npos) << c.what << "\n" << LogText();
        // The path must appear in single quotes in the message.
        EXPECT_NE(LogText().find("'" + path + "'"), std::string::npos) << c.what << "\n" << LogText();
    }
    EXPECT_EQ(ReadBytes(former), std::vector<std::uint8_t>({'f', 'o', 'r', 'm', 'e', 'r'}));
}

TEST_F(FrameSaverTest, TakesOneStringAndNeedsAWindow)
{
    Renderer* renderer = PresentingRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    // A bare word and a number are both refused, one log line each.
    Run(*renderer, "R() { SaveFrame(frame) SaveFrame(3) }");
    EXPECT_EQ(CountInLog("invalid argument 'SaveFrame'"), 2) << LogText();

    Log().clear();
    // The free function with no window fails at once and names the file it would have written.
    EXPECT_EQ(::SaveFrame(nullptr, "x.bmp"), ERROR_FAILED);
    EXPECT_NE(LogText().find("cannot save the frame to 'x.bmp': there is no window"), std::string::npos) << LogText();
}

} // namespace
