/*
 * Implements the GlPictureTest helpers. Scripts are parsed into a CommandTree and run on an object
 * or on the engine. A frame is drawn by setting DrawingComponent::onDraw for one engine update and
 * reading the window back. Rectangles are checked with a one-pixel border left out. SolidFont
 * writes its font files once per test into a temporary directory, which TearDown removes after the
 * engine's own teardown.
 */
#include "GlPictureFixture.h"

#include "assets/BitmapFont.h"
#include "assets/ImageFile.h"
#include "script/CommandTree.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <unistd.h>

namespace {

void WriteSolidFont(const std::string& base)
{
    std::string table(BitmapFont::kFileSize, '\0');
    auto put = [&table](std::size_t offset, std::uint32_t value) {
        for (int index = 0; index < 4; ++index) table[offset + index] = static_cast<char>(value >> (8 * index));
    };
    put(0, 16);
    put(4, 16);
    put(8, 10);
    for (std::size_t index = 0; index < 95; ++index) {
        put(BitmapFont::kHeaderSize + index * 16 + 8, std::bit_cast<std::uint32_t>(0.5f));
        put(BitmapFont::kHeaderSize + index * 16 + 12, std::bit_cast<std::uint32_t>(0.5f));
    }
    std::ofstream(base + ".fnt", std::ios::binary) << table;
    Texture white(16, 16);
    std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t{255});
    // A failed ASSERT here returns only from this helper, so SolidFont still returns the name
    // while the failure is recorded on the test.
    ASSERT_EQ(ImageFile::WriteBMP(white, (base + ".bmp").c_str()), ERROR_NONE);
}

} // namespace

void GlPictureTest::TearDown()
{
    EngineOnXTest::TearDown();
    // The path stays empty unless SolidFont ran in this test, so tests without a font skip the
    // removal.
    if (m_fontDirectory.empty()) return;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of teardown.
    std::filesystem::remove_all(m_fontDirectory, ignored);
}

Renderer* GlPictureTest::OpenBlackRenderer()
{
    Renderer* renderer = OpenRenderer();
    if (renderer != nullptr) renderer->SetClearColor(VECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    return renderer;
}

void GlPictureTest::RunScript(BaseClass& target, const std::string& text)
{
    CommandTree tree;
    // On a parse failure the ASSERT returns before any command runs on target.
    ASSERT_EQ(tree.Parse(text.c_str(), static_cast<int>(text.size())), ERROR_NONE);
    target.ExecuteCommandTrees(tree.Children());
}

void GlPictureTest::RunEngineScript(const std::string& text)
{
    CommandTree tree;
    ASSERT_EQ(tree.Parse(text.c_str(), static_cast<int>(text.size())), ERROR_NONE);
    engine->ExecuteCommand(&tree);
}

std::vector<std::uint32_t> GlPictureTest::FrameDrawing(const std::function<void(Renderer*)>& draw)
{
    // onDraw is cleared right after the frame, so later updates never call a function whose
    // captured references may have gone out of scope.
    DrawingComponent::onDraw = draw;
    std::vector<std::uint32_t> pixels = Frame();
    DrawingComponent::onDraw = nullptr;
    return pixels;
}

void GlPictureTest::ExpectRectangle(const std::vector<std::uint32_t>& pixels, unsigned x0, unsigned x1, unsigned y0,
                                    unsigned y1, std::uint32_t colour)
{
    // Bounds are exclusive. For example, x0 8, x1 24, y0 12, y1 36 checks x 9 to 23 and y 13 to
    // 35. Alpha is masked off.
    for (unsigned y = y0 + 1; y < y1; ++y)
        for (unsigned x = x0 + 1; x < x1; ++x) ASSERT_EQ(At(pixels, x, y) & 0xFFFFFF, colour) << "at " << x << "," << y;
}

std::string GlPictureTest::SolidFont()
{
    if (m_fontDirectory.empty()) {
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        // Suite name plus process id keeps test processes running at the same time from sharing a
        // directory.
        m_fontDirectory = std::filesystem::temp_directory_path() / ("vek_" + suite + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_fontDirectory);
        WriteSolidFont((m_fontDirectory / "solid").string());
    }
    return (m_fontDirectory / "solid").string();
}
