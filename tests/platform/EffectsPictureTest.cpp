// Effects drawn by OpenGL under Xvfb: a camera-facing billboard in its colour and a particle
// faded to a known grey by additive blending, each at the pixels its quad covers. With no
// camera the view and projection are the identity, so a quad of size 1 at the origin covers
// half the window each way; the view moves each quad to one half of the window. Further
// scenes: particles at three ages fading in and out through known greys, lens flares on the
// screen line from the view centre through a light's image, and a star of a starfield placed
// by a hand-made perspective camera.

#include "GlPictureFixture.h"

#include "assets/StarDatabase.h"
#include "assets/Starfield.h"
#include "core/Matrix44.h"
#include "render/Billboard.h"
#include "render/Lensflare.h"
#include "render/Particles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class EffectsPictureTest : public GlPictureTest {
protected:
    void SetUp() override
    {
        GlPictureTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NE(OpenBlackRenderer(), nullptr) << LogText();
    }
};

} // namespace

TEST_F(EffectsPictureTest, ABillboardAndAFadedParticleShowTheirColoursWhereTheirQuadsLie)
{
    std::unique_ptr<Object> billboard(Billboard::Create());
    billboard->Activate(nullptr, nullptr, nullptr);
    RunScript(*billboard, "B() { color = VECTOR(1, 0, 1, 1); SetDimensions(0.5, 1.0); }");
    std::unique_ptr<Object> effect(Particles::Create());
    effect->Activate(nullptr, nullptr, nullptr);
    RunScript(*effect, "P() { speed = 0.0; mass = 0.0; size = 0.5; life = 4.0; ReleaseParticles(1, FALSE); }");
    effect->Update(1.0f);  // alpha 0.75: (0.75, 0.75, 0.75) added to the black
    const std::vector<std::uint32_t> pixels = FrameDrawing([&](Renderer* drawing) {
        drawing->SetTransform(TRANSFORM_VIEW, TranslationMatrix({-0.5f, 0.0f, 0.0f}));
        billboard->Draw(drawing);
        drawing->SetTransform(TRANSFORM_VIEW, TranslationMatrix({0.5f, 0.0f, 0.0f}));
        effect->Draw(drawing);
    });
    // Clip x -0.75..-0.25 and 0.25..0.75 of a 64 x 48 window; the billboard's y -0.5..0.5,
    // the particle's -0.25..0.25.
    ExpectRectangle(pixels, 8, 24, 12, 36, 0xFF00FF);
    ExpectRectangle(pixels, 40, 56, 18, 30, 0xBFBFBF);
    EXPECT_EQ(At(pixels, 32, 24) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 48, 8) & 0xFFFFFF, 0u);
}

TEST_F(EffectsPictureTest, ParticlesFadeInAndOutThroughKnownGreys)
{
    // Life 5, fading in over the first 0.5 of it and out after 0.6: at age 1 alpha 0.4, at
    // age 2 alpha 0.8, at age 3.8 alpha 1 - 0.8 / 2 = 0.6.
    const float ages[3] = {1.0f, 2.0f, 3.8f};
    const float offsets[3] = {-0.625f, 0.0f, 0.625f};
    std::vector<std::unique_ptr<Object>> effects;
    for (float age : ages) {
        effects.emplace_back(Particles::Create());
        effects.back()->Activate(nullptr, nullptr, nullptr);
        RunScript(*effects.back(), "P() { speed = 0.0; mass = 0.0; size = 0.5; life = 5.0; fade_in = 0.5; "
                                   "fade_point = 0.6; ReleaseParticles(1, FALSE); }");
        effects.back()->Update(age);
    }
    const std::vector<std::uint32_t> pixels = FrameDrawing([&](Renderer* drawing) {
        for (std::size_t i = 0; i < effects.size(); ++i) {
            drawing->SetTransform(TRANSFORM_VIEW, TranslationMatrix({offsets[i], 0.0f, 0.0f}));
            effects[i]->Draw(drawing);
        }
    });
    // Clip x -0.875..-0.375, -0.25..0.25 and 0.375..0.875; y -0.25..0.25 of a 64 x 48 window.
    ExpectRectangle(pixels, 4, 20, 18, 30, 0x666666);
    ExpectRectangle(pixels, 24, 40, 18, 30, 0xCCCCCC);
    ExpectRectangle(pixels, 44, 60, 18, 30, 0x999999);
    EXPECT_EQ(At(pixels, 22, 24) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 32, 8) & 0xFFFFFF, 0u);
}

TEST_F(EffectsPictureTest, LensFlaresLieOnTheScreenLineFromTheCentreThroughTheLight)
{
    // Each flare's square has half an edge of 64 x 0.125 x 0.5 = 4 pixels.
    const char* const scripts[3] = {
        "F() { color = VECTOR(1, 0, 0, 1); size = 0.125; offset = 1.0; }",
        "F() { color = VECTOR(0, 1, 0, 1); size = 0.125; offset = 0.5; }",
        "F() { color = VECTOR(0, 0, 1, 1); size = 0.125; offset = -1.0; }",
    };
    std::vector<std::unique_ptr<Lensflare>> flares;
    for (const char* script : scripts) {
        flares.push_back(std::make_unique<Lensflare>());
        RunScript(*flares.back(), script);
    }
    const VECTOR4 centre(32.0f, 24.0f, 0.5f, 1.0f);
    const VECTOR4 light(52.0f, 14.0f, 0.5f, 1.0f);
    const std::vector<std::uint32_t> pixels = FrameDrawing([&](Renderer* drawing) {
        for (const std::unique_ptr<Lensflare>& flare : flares) flare->Draw(drawing, centre, light);
    });
    // Centres (52, 14) on the light, (42, 19) halfway, (12, 34) as far beyond the centre.
    ExpectRectangle(pixels, 48, 56, 10, 18, 0xFF0000);
    ExpectRectangle(pixels, 38, 46, 15, 23, 0x00FF00);
    ExpectRectangle(pixels, 8, 16, 30, 38, 0x0000FF);
    EXPECT_EQ(At(pixels, 32, 24) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 12, 14) & 0xFFFFFF, 0u);
}

TEST_F(EffectsPictureTest, AStarShowsItsClassColourWhereTheCameraSeesIt)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vek_picture_stars_" + std::to_string(getpid()) + ".db");
    // One K star of magnitude 3 at right ascension 90 degrees on the equator: on the sky
    // sphere at (100, 0, 0), half an edge of (6 - 3) / 6 x size_scale 10 = 5.
    const std::vector<std::uint8_t> bytes = StarDatabase::Write({{1.5707964f, 0.0f, 'K', 3.0f}});
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::unique_ptr<Starfield> field(static_cast<Starfield*>(Starfield::Create()));
    field->Activate(nullptr, nullptr, nullptr);
    // Class K with color_scale 2 is (1, 0.4, 0), tinted to (1, 0, 0): every other class
    // keeps some blue.
    const std::string script = "S() { size_scale = 10.0; color_scale = 2.0; tint = VECTOR(1, 0, 1, 1); LoadStars(\"" +
                               file.string() + "\"); }";
    RunScript(*field, script);
    std::filesystem::remove(file);
    ASSERT_EQ(field->StarCount(), 1u) << LogText();
    // The eye looks along world +x (world z to the left), from a position the starfield
    // ignores; the perspective maps x / z to +-1 over 5 x 0.2 and y / z over 6.67 x 0.15.
    MATRIX44 view(0.0f);
    view.m[0][2] = 1.0f;
    view.m[1][1] = 1.0f;
    view.m[2][0] = -1.0f;
    view.m[3][0] = 20.0f;
    view.m[3][1] = 5.0f;
    MATRIX44 projection(0.0f);
    projection.m[0][0] = 5.0f;
    projection.m[1][1] = 20.0f / 3.0f;
    projection.m[2][2] = 1000.0f / 999.0f;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -1000.0f / 999.0f;
    projection.m[3][3] = 0.0f;
    const std::vector<std::uint32_t> pixels = FrameDrawing([&](Renderer* drawing) {
        drawing->SetTransform(TRANSFORM_PROJECTION, projection);
        drawing->SetTransform(TRANSFORM_VIEW, view);
        field->Draw(drawing);
    });
    // Seen at view (0, 0, 100): clip x +-5 x 5 / 100 = +-0.25, y +-5 x 6.67 / 100 = +-0.33.
    ExpectRectangle(pixels, 24, 40, 16, 32, 0xFF0000);
    EXPECT_EQ(At(pixels, 20, 24) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 32, 12) & 0xFFFFFF, 0u);
}
