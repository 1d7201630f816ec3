// Text under the OPENGL renderer: glyphs land where the layout puts them, in their colour.
#include "GlPictureFixture.h"
#include "render/TextRenderer.h"

#include <gtest/gtest.h>

namespace {

// Draws text through the OPENGL renderer and checks one captured frame pixel by pixel. Each test
// first opens a black-cleared renderer plus a text renderer with a solid font. It then either
// draws a red glyph through the onDraw hook or switches on the statistics overlay by script, and
// compares the frame's colours.
class OpenGLTextTest : public GlPictureTest {
protected:
    TextRenderer* OpenTextRenderer()
    {
        // Any failed step returns null, so the test's ASSERT_NE stops before drawing; a negative
        // LoadFont result counts as failure.
        if (OpenBlackRenderer() == nullptr) return nullptr;
        auto* text = static_cast<TextRenderer*>(engine->CreateComponent(TEXTRENDERER, nullptr));
        if (text == nullptr || text->LoadFont(SolidFont().c_str()) < 0) return nullptr;
        return text;
    }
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
            // Pixels 15, 16, 31 and 32 on either axis are judged neither way: rows and columns 17
            // to 30 must be pure red, and anything beyond 15 to 32 must stay black.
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
    RunScript(*renderer, "R() { fps = TRUE; }");
    const std::vector<std::uint32_t> pixels = Frame();
    int grey = 0;
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned x = kWidth / 2; x < kWidth; ++x) {
            const std::uint32_t pixel = At(pixels, x, y);
            // Both 0x7F and 0x80 are accepted as the overlay's grey; more than 8 such pixels in
            // the top three rows of the right half count as shown.
            grey += pixel == 0x7F7F7Fu || pixel == 0x808080u ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 8);
    for (unsigned y = 4; y < kHeight; ++y) EXPECT_EQ(At(pixels, kWidth - 1, y), 0u) << y;
}

} // namespace
