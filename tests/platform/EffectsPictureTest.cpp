// Effects drawn by OpenGL under Xvfb: a camera-facing billboard in its colour and a particle
// faded to a known grey by additive blending, each at the pixels its quad covers. With no
// camera the view and projection are the identity, so a quad of size 1 at the origin covers
// half the window each way; the view moves each quad to one half of the window.

#include "EngineOnXFixture.h"

#include "core/Matrix44.h"
#include "render/Billboard.h"
#include "render/Particles.h"
#include "script/CommandTree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class EffectsPictureTest : public EngineOnXTest {
protected:
    static void Run(BaseClass& target, const char* text)
    {
        CommandTree tree;
        ASSERT_EQ(tree.Parse(text, static_cast<int>(std::strlen(text))), ERROR_NONE);
        target.ExecuteCommandTrees(tree.Children());
    }

    // Every pixel of the rectangle equals color (one pixel of edge tolerance left out).
    static void ExpectRectangle(const std::vector<std::uint32_t>& pixels, unsigned x0, unsigned x1, unsigned y0,
                                unsigned y1, std::uint32_t color)
    {
        for (unsigned y = y0 + 1; y < y1; ++y)
            for (unsigned x = x0 + 1; x < x1; ++x) ASSERT_EQ(At(pixels, x, y) & 0xFFFFFF, color) << "at " << x << "," << y;
    }
};

} // namespace

TEST_F(EffectsPictureTest, ABillboardAndAFadedParticleShowTheirColoursWhereTheirQuadsLie)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(VECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    std::unique_ptr<Object> billboard(Billboard::Create());
    billboard->Activate(nullptr, nullptr, nullptr);
    Run(*billboard, "B() { color = VECTOR(1, 0, 1, 1); SetDimensions(0.5, 1.0); }");
    std::unique_ptr<Object> effect(Particles::Create());
    effect->Activate(nullptr, nullptr, nullptr);
    Run(*effect, "P() { speed = 0.0; mass = 0.0; size = 0.5; life = 4.0; ReleaseParticles(1, FALSE); }");
    effect->Update(1.0f);  // alpha 0.75: (0.75, 0.75, 0.75) added to the black
    DrawingComponent::onDraw = [&](Renderer* drawing) {
        drawing->SetTransform(TRANSFORM_VIEW, TranslationMatrix({-0.5f, 0.0f, 0.0f}));
        billboard->Draw(drawing);
        drawing->SetTransform(TRANSFORM_VIEW, TranslationMatrix({0.5f, 0.0f, 0.0f}));
        effect->Draw(drawing);
    };
    const std::vector<std::uint32_t> pixels = Frame();
    DrawingComponent::onDraw = nullptr;
    // Clip x -0.75..-0.25 and 0.25..0.75 of a 64 x 48 window; the billboard's y -0.5..0.5,
    // the particle's -0.25..0.25.
    ExpectRectangle(pixels, 8, 24, 12, 36, 0xFF00FF);
    ExpectRectangle(pixels, 40, 56, 18, 30, 0xBFBFBF);
    EXPECT_EQ(At(pixels, 32, 24) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 48, 8) & 0xFFFFFF, 0u);
}
