// Text under the OPENGL renderer: glyphs land where the layout puts them, in their colour.
#include "EngineOnXFixture.h"
#include "assets/BitmapFont.h"
#include "assets/ImageFile.h"
#include "render/TextRenderer.h"
#include "script/CommandTree.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Every glyph is the left top quarter of a white 16 x 16 picture: a solid square.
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
    ASSERT_EQ(ImageFile::WriteBMP(white, (base + ".bmp").c_str()), ERROR_NONE);
}

class OpenGLTextTest : public EngineOnXTest {
protected:
    void SetUp() override
    {
        EngineOnXTest::SetUp();
        if (IsSkipped()) return;
        directory = std::filesystem::temp_directory_path() / ("vek_gltext_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        WriteSolidFont((directory / "solid").string());
    }
    void TearDown() override
    {
        EngineOnXTest::TearDown();
        std::filesystem::remove_all(directory);
    }
    TextRenderer* OpenTextRenderer()
    {
        Renderer* renderer = OpenRenderer();
        if (renderer == nullptr) return nullptr;
        renderer->SetClearColor(VECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
        auto* text = static_cast<TextRenderer*>(engine->CreateComponent(TEXTRENDERER, nullptr));
        if (text == nullptr || text->LoadFont((directory / "solid").string().c_str()) < 0) return nullptr;
        return text;
    }

    std::filesystem::path directory;
};

TEST_F(OpenGLTextTest, GlyphIsDrawnInItsColourWhereTheLayoutPutsIt)
{
    ASSERT_NE(OpenTextRenderer(), nullptr) << LogText();
    // A line 16 pixels high at (16, 16): the square glyph covers pixels 16 to 31 both ways.
    DrawingComponent::onDraw = [](Renderer*) {
        TextSpec spec;
        spec.colour = VECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
        spec.size = 16.0f / static_cast<float>(kHeight);
        spec.x = 16.0f / static_cast<float>(kWidth);
        spec.y = 16.0f / static_cast<float>(kHeight);
        TextRenderer::Text("A", &spec);
    };
    const std::vector<std::uint32_t> pixels = Frame();
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            const bool inside = x >= 17 && x <= 30 && y >= 17 && y <= 30;
            const bool outside = x < 15 || x > 32 || y < 15 || y > 32;
            if (inside) {
                ASSERT_EQ(At(pixels, x, y), 0xFF0000u) << "at " << x << "," << y;
            }
            if (outside) {
                ASSERT_EQ(At(pixels, x, y), 0u) << "at " << x << "," << y;
            }
        }
    }
}

TEST_F(OpenGLTextTest, StatisticsOverlayShowsGreyOverItsShadow)
{
    ASSERT_NE(OpenTextRenderer(), nullptr) << LogText();
    Renderer* renderer = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER));
    const char script[] = "R() { fps = TRUE; }";
    CommandTree tree;
    ASSERT_EQ(tree.Parse(script, static_cast<int>(sizeof script - 1)), ERROR_NONE);
    renderer->ExecuteCommandTrees(tree.Children());
    const std::vector<std::uint32_t> pixels = Frame();
    int grey = 0;
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned x = kWidth / 2; x < kWidth; ++x) {
            const std::uint32_t pixel = At(pixels, x, y);
            grey += pixel == 0x7F7F7Fu || pixel == 0x808080u ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 8);
    for (unsigned y = 4; y < kHeight; ++y) EXPECT_EQ(At(pixels, kWidth - 1, y), 0u) << y;
}

} // namespace
