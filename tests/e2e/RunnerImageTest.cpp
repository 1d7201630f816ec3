// The script runner without a display: a window in memory (--image) and its screenshot
// through the renderer's SaveFrame.

#include "OutputText.h"
#include "ProgramRun.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kLibrary = VEK_RECORDING_LIBRARY_PATH;
const std::string kFixtures = std::string(VEK_E2E_FIXTURES) + "/render";

// The picture the "RECORDING_PICTURE" backend presents (RecordingPicturePixel).
std::uint32_t PicturePixel(std::uint32_t x, std::uint32_t y) { return (x * 40 % 256) << 16 | (y * 40 % 256) << 8 | 0x80; }

// Reads the whole file; a missing file gives an empty vector, so the size assertions fail instead
// of indexing past the end.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Little-endian 32-bit read; the top byte is widened before the 24-bit shift so that values of 128
// and above cannot overflow an int.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Runs the runner with DISPLAY unset, so that any attempt to reach X fails.
class RunnerImage : public testing::Test {
protected:
    // The runner inherits this process's environment, so removing DISPLAY here removes it for
    // every program the test starts.
    void SetUp() override
    {
        if (const char* display = std::getenv("DISPLAY")) m_display = display;
        unsetenv("DISPLAY");
    }
    void TearDown() override
    {
        // Restores only a value that was set before; an absent DISPLAY stays absent.
        if (m_display) setenv("DISPLAY", m_display->c_str(), 1);
    }
    ScratchDirectory scratch{"runner_image"};

private:
    std::optional<std::string> m_display;
};

TEST_F(RunnerImage, OptionsAreCheckedAndDescribed)
{
    // Each list misuses --image in one way: a zero width, a size with no height, an oversized
    // width, --window together with --image, and --image with no value.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{kRunner, "--image", "0x10", "a.vek"}, {kRunner, "--image", "64", "a.vek"},
          {kRunner, "-i", "16385x1", "a.vek"}, {kRunner, "--window", "8x8", "--image", "8x8", "a.vek"},
          {kRunner, "--image"}}) {
        const ProgramResult run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.back();
        EXPECT_TRUE(Contains(run.errors, "vek: ")) << run.errors;
    }
    const ProgramResult help = RunProgram({kRunner, "--help"});
    EXPECT_TRUE(Contains(help.output, "-i, --image WxH")) << help.output;
    EXPECT_TRUE(Contains(help.output, "\"DIRECT3D\" draws")) << help.output;
}

TEST_F(RunnerImage, ScreenshotIsTheLastPresentedFrameWithoutADisplay)
{
    const std::string picture = scratch / "shot.bmp";
    const ProgramResult run = RunProgram({kRunner, "--library", kLibrary, "-C", kFixtures, "--image", "5x3", "--frames",
                                          "2", "--frame-time", "0.1", "--screenshot", picture, "picture.vek"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::vector<std::uint8_t> bytes = ReadBytes(picture);
    // 5 pixels × 3 bytes = 15, rounded up to the 4-byte row boundary of 16; with the 54-byte
    // header the file is 54 + 48 = 102 bytes.
    const std::size_t rowLength = 16;  // 5 pixels of 3 bytes, padded to 4
    ASSERT_EQ(bytes.size(), 54 + 3 * rowLength);
    // Offsets 18 and 22 of a BMP hold the width and the height.
    EXPECT_EQ(Word(bytes, 18), 5u);
    EXPECT_EQ(Word(bytes, 22), 3u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            // BMP rows run bottom-up, so y = 0 is stored last; for x = 1, y = 0 the pixel starts
            // at 54 + 2·16 + 3 = 89, and its blue, green and red bytes combine to 0x280080, which
            // is what PicturePixel gives.
            const std::size_t at = 54 + (2 - y) * rowLength + x * 3;
            const std::uint32_t pixel = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16;
            EXPECT_EQ(pixel, PicturePixel(x, y)) << x << ", " << y;
        }
    }
}

TEST_F(RunnerImage, AScreenshotThatCannotBeSavedFailsTheRun)
{
    struct Case {
        const char* what;
        std::string frames;
        std::string picture;
        std::string logged;
    };
    // With zero frames nothing has been presented when the screenshot is taken; the second path
    // names a subdirectory that was never created. Both must exit 1, log the engine's reason and
    // name the file on standard error.
    const std::vector<Case> cases = {
        {"no frame presented", "0", scratch / "none.bmp", "no frame has been presented yet"},
        {"an unwritable file", "1", scratch / "missing/shot.bmp", "file error could not open"},
    };
    for (const Case& c : cases) {
        const ProgramResult run = RunProgram({kRunner, "--library", kLibrary, "-C", kFixtures, "--image", "4x4",
                                              "--frames", c.frames, "--screenshot", c.picture, "picture.vek"});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(Contains(run.output, c.logged)) << c.what << "\n" << run.output;
        EXPECT_TRUE(Contains(run.errors, "vek: screenshot: '" + c.picture + "' was not saved")) << c.what << "\n"
                                                                                               << run.errors;
    }
}

// The real engine: a memory window carries no OpenGL context.
TEST_F(RunnerImage, OpenGLNeedsADisplay)
{
    const ProgramResult run = RunProgram({kRunner, "-C", kFixtures, "--image", "4x4", "--frames", "1", "opengl.vek"});
    EXPECT_NE(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "*** ERROR:  GetDC failed")) << run.output;
}

TEST_F(RunnerImage, Direct3DDrawsTheSameBytesEveryRun)
{
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const char* name : {"first.bmp", "second.bmp"}) {
        const std::string picture = scratch / name;
        const ProgramResult run = RunProgram({kRunner, "-C", kFixtures, "--image", "320x240", "--frames", "2",
                                              "--frame-time", "0.1", "--screenshot", picture, "direct3d.vek"});
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        pictures.push_back(ReadBytes(picture));
    }
    // 320 × 3 = 960 bytes per row is already a multiple of 4, so there is no padding: 54 + 240 ×
    // 960 = 230454 bytes.
    ASSERT_EQ(pictures[0].size(), 54u + 240u * 320u * 3u);
    // Two separate processes must produce identical bytes.
    EXPECT_EQ(pictures[0], pictures[1]);
    // The clear colour (0.2, 0.3, 0.4) fills the corners.
    EXPECT_NE(pictures[0][54], 0);
}

// The showcase sample through the software renderer, compared byte for byte with the picture
// kept beside this test. VEK_UPDATE_GOLDEN=1 writes the picture afresh instead.
TEST_F(RunnerImage, TheShowcaseDrawsItsGoldenPicture)
{
    const std::string golden = std::string(VEK_E2E_GOLDEN) + "/showcase_320x240.bmp";
    const std::string picture = scratch / "showcase.bmp";
    // Asks OpenAL Soft for its null output driver so that the run needs no audio device; the final
    // 0 keeps any value that is already set.
    setenv("ALSOFT_DRIVERS", "null", 0);
    const ProgramResult run =
        RunProgram({kRunner, "-C", std::string(VEK_CONTENT_DIR) + "/samples", "--image", "320x240", "--frames", "20",
                    "--frame-time", "0.05", "--screenshot", picture, "showcase_image.vek"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::vector<std::uint8_t> drawn = ReadBytes(picture);
    ASSERT_EQ(drawn.size(), 54u + 240u * 320u * 3u);
    // With VEK_UPDATE_GOLDEN set, the drawn picture replaces the golden one and the test is
    // skipped, so no comparison runs that time.
    if (std::getenv("VEK_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(drawn.data()),
                                                      static_cast<std::streamsize>(drawn.size()));
        GTEST_SKIP() << "wrote " << golden;
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 230454-byte vectors; a
    // missing golden file reads as empty and fails here.
    EXPECT_TRUE(drawn == ReadBytes(golden)) << "the picture differs from " << golden;
}

} // namespace
