// Blob and stencil shadows as the vek runner shows them under OpenGL on a private Xvfb. The
// scene is analytic: the sample crate (a cube of half-size 1) standing on a flat terrain at
// height 0, seen straight down from an eye 12 units above the origin, lit from (-1, 1, 0).
// Each picture is compared with the same scene without shadows: where the shadow falls the
// ground is darkened by the expected factor, everywhere else nothing changes. Pixels within
// 1 pixel of an edge are not judged.

#include "RunnerSupport.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr float kEyeHeight = 12.0f;
constexpr float kCrateTop = 2.0f;
constexpr float kBlobScale = 3.0f;
constexpr float kFrameTime = 0.02f;
// The light shines along (1, -1, 0): the crate's top edge falls 2 units further along +x.
constexpr float kShadowReach = kCrateTop;
// The blob texture's grey 128 multiplies the ground by 1 - 128/255; shadow_opacity 0.5 halves it.
constexpr float kBlobFactor = 127.0f / 255.0f;
constexpr float kStencilFactor = 0.5f;

enum class Method { NONE, BLOB, STENCIL };

// A rectangle of the screen in pixels, x to the right and y down.
struct ScreenRect {
    float left, top, right, bottom;

    bool Contains(float x, float y) const { return x > left && x < right && y > top && y < bottom; }
    // Whether (x, y) lies within one pixel of the rectangle's outline.
    bool NearEdge(float x, float y) const
    {
        const bool withinX = x > left - 1.0f && x < right + 1.0f;
        const bool withinY = y > top - 1.0f && y < bottom + 1.0f;
        return (withinY && (std::fabs(x - left) < 1.0f || std::fabs(x - right) < 1.0f)) ||
               (withinX && (std::fabs(y - top) < 1.0f || std::fabs(y - bottom) < 1.0f));
    }
};

// The screen rectangle of the world rectangle [x0, x1] x [z0, z1] at height y, as the camera
// looking straight down projects it: screen right is +x, screen up is +z, and the projection's
// 1 in m44 makes w the eye distance plus one.
ScreenRect Project(float x0, float x1, float z0, float z1, float y)
{
    const float h = 1.0f / std::tan(0.7853982f / 2.0f);
    const float w = kEyeHeight - y + 1.0f;
    const float scale = 0.5f * kHeight * h / w;  // a * h * W / 2 with a = H / W
    return {0.5f * kWidth + scale * x0, 0.5f * kHeight - scale * z1, 0.5f * kWidth + scale * x1,
            0.5f * kHeight - scale * z0};
}

// The crate's top face, which hides the ground beneath it from the eye above.
ScreenRect CrateTop(float crateX) { return Project(crateX - 1.0f, crateX + 1.0f, -1.0f, 1.0f, kCrateTop); }

class RunnerShadowTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::copy_file(VEK_CONTENT_DIR "/samples/crate.3ds", directory / "crate.3ds",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(ImageFile::WriteBMP(Solid(16, 0), (directory / "flat.bmp").c_str()), ERROR_NONE);
        ASSERT_EQ(ImageFile::WriteBMP(Solid(8, 128), (directory / "grey.bmp").c_str()), ERROR_NONE);
    }
    static Texture Solid(std::uint32_t size, std::uint8_t value)
    {
        Texture picture(size, size);
        for (std::size_t at = 0; at < picture.pixels.size(); ++at) picture.pixels[at] = at % 4 == 3 ? 255 : value;
        return picture;
    }

    static std::string Crate(float x, const char* lifetime)
    {
        return "        AddObject(MeshObject)\n        {\n            LoadMesh(\"crate.3ds\");\n"
               "            SetPosition(VECTOR(" + std::to_string(x) + ", 1.0, 0.0));\n"
               "            SetFlag(HAS_SHADOW, TRUE);\n            blob_scale = " + std::to_string(kBlobScale) + ";\n" +
               (lifetime != nullptr ? "            lifetime = " + std::string(lifetime) + ";\n" : std::string()) +
               "        }\n";
    }

    // The scene with the crate at x = crateX; with movedTo, that crate leaves the world after
    // a few frames and a delayed script puts one at x = movedTo instead.
    std::string Scene(Method method, float crateX, const float* movedTo = nullptr)
    {
        std::string text = "Engine()\n{\n    CreateComponent(WORLD);\n    CreateComponent(CAMERA);\n"
                           "    CreateComponent(RENDERER, OPENGL) { SetClearColor(COLOR(0.0, 0.0, 1.0)); }\n";
        if (method == Method::BLOB)
            text += "    CreateComponent(SHADOWMANAGER) {\n        UseBlobShadows();\n"
                    "        BlobShadowMaterial() { Layer(0) { SetTexture(\"grey.bmp\"); } }\n    }\n";
        if (method == Method::STENCIL) text += "    CreateComponent(SHADOWMANAGER) { UseStencilShadows(); }\n";
        text += "    GetComponent(WORLD)\n    {\n"
                "        AllowObjectType(TerrainObject); AllowObjectType(MeshObject); AllowObjectType(ObjectCam);\n"
                "        Environment()\n        {\n            ambient_light = COLOR(0.4, 0.4, 0.4, 1.0);\n"
                "            AddInfiniteLightSource() { SetPosition(VECTOR(-1.0, 1.0, 0.0)); "
                "color = COLOR(0.5, 0.5, 0.5, 1.0); }\n        }\n"
                "        AddObject(TerrainObject)\n        {\n            SetPosition(VECTOR(-20.0, 0.0, -20.0));\n"
                "            size = 40.0; max_height = 0.0; tesselation = 8;\n"
                "            GenerateFromHeightmap(\"flat.bmp\");\n        }\n" +
                Crate(crateX, movedTo != nullptr ? "0.05" : nullptr) +
                "        AddObject(ObjectCam) { pitch = -1.5707964; SetPosition(VECTOR(0.0, " +
                std::to_string(kEyeHeight) + ", 0.0)); }\n"
                "        Possess(ObjectCam, 0);\n    }\n";
        if (movedTo != nullptr) {
            std::ofstream(directory / "move.vek") << "Engine()\n{\n    GetComponent(WORLD)\n    {\n"
                                                  << Crate(*movedTo, nullptr) << "    }\n}\n";
            text += "    DelayScript(\"move.vek\", 0.05);\n";
        }
        return text + "}\n";
    }

    // Runs script for frames frames and returns what the window showed.
    Screenshot Shoot(const std::string& script, int frames)
    {
        std::ofstream(directory / "scene.vek") << script;
        const std::string shot = (directory / "shot.bmp").string();
        std::filesystem::remove(shot);
        char timing[64];
        std::snprintf(timing, sizeof timing, " --frame-time %.2f --frames %d ", kFrameTime, frames);
        std::string output;
        EXPECT_EQ(RunVek("--window " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --screenshot " +
                                shot + timing + "-C " + directory.string() + " scene.vek",
                            output),
                  0)
            << output;
        Screenshot picture = ReadScreenshot(shot);
        EXPECT_EQ(picture.width, kWidth) << output;
        EXPECT_EQ(picture.height, kHeight) << output;
        return picture;
    }

    // Every pixel of shot away from the outlines: darkened by factor from plain inside shadow
    // and outside hidden, the same as plain everywhere else. Returns the darkened pixels.
    static int ExpectShadow(const Screenshot& shot, const Screenshot& plain, const ScreenRect& shadow,
                            const ScreenRect& hidden, float factor)
    {
        int darkened = 0;
        if (shot.rgb.size() != plain.rgb.size() || shot.rgb.empty()) return 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const float cx = static_cast<float>(x) + 0.5f;
                const float cy = static_cast<float>(y) + 0.5f;
                if (shadow.NearEdge(cx, cy) || hidden.NearEdge(cx, cy)) continue;
                const bool inShadow = shadow.Contains(cx, cy) && !hidden.Contains(cx, cy);
                darkened += inShadow ? 1 : 0;
                for (int channel = 0; channel < 3; ++channel) {
                    const int expected = inShadow ? static_cast<int>(std::lround(plain.At(x, y, channel) * factor))
                                                  : plain.At(x, y, channel);
                    if (std::abs(shot.At(x, y, channel) - expected) > 1) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << channel << ": "
                                      << shot.At(x, y, channel) << " where " << expected << " was expected"
                                      << (inShadow ? " in shadow" : " outside the shadow");
                        return darkened;
                    }
                }
            }
        }
        return darkened;
    }

    static bool Same(const Screenshot& a, const Screenshot& b) { return !a.rgb.empty() && a.rgb == b.rgb; }
};

// The blob is the square of the crate's extents times blob_scale, laid on the ground below it.
TEST_F(RunnerShadowTest, ABlobDarkensExactlyTheSquareBelowTheMesh)
{
    const Screenshot plain = Shoot(Scene(Method::NONE, 0.0f), 3);
    const Screenshot shot = Shoot(Scene(Method::BLOB, 0.0f), 3);
    const float half = kBlobScale;
    const int darkened =
        ExpectShadow(shot, plain, Project(-half, half, -half, half, 0.025f), CrateTop(0.0f), kBlobFactor);
    EXPECT_GT(darkened, 3000);
}

// The volume's silhouette reaches the ground from the crate's foot to where the light lays its
// top edge: the rectangle x in [-1, 3], z in [-1, 1], less what the crate itself hides.
TEST_F(RunnerShadowTest, AStencilShadowDarkensTheRegionTheSlantedLightCastsAndNothingElse)
{
    const Screenshot plain = Shoot(Scene(Method::NONE, 0.0f), 3);
    const Screenshot shot = Shoot(Scene(Method::STENCIL, 0.0f), 3);
    const int darkened = ExpectShadow(shot, plain, Project(-1.0f, 1.0f + kShadowReach, -1.0f, 1.0f, 0.0f),
                                      CrateTop(0.0f), kStencilFactor);
    EXPECT_GT(darkened, 300);
}

// Later frames show the same picture, and a crate moved away leaves no shadow behind.
TEST_F(RunnerShadowTest, NoDarkeningAccumulatesOverFrames)
{
    for (const Method method : {Method::BLOB, Method::STENCIL}) {
        SCOPED_TRACE(method == Method::BLOB ? "blob" : "stencil");
        const Screenshot early = Shoot(Scene(method, 0.0f), 3);
        EXPECT_TRUE(Same(early, Shoot(Scene(method, 0.0f), 12)));
        const float elsewhere = -3.0f;
        const Screenshot moved = Shoot(Scene(method, 0.0f, &elsewhere), 12);
        const Screenshot placed = Shoot(Scene(method, elsewhere), 12);
        EXPECT_TRUE(Same(moved, placed));
        EXPECT_FALSE(Same(moved, early));
    }
}

// The shipped sample runs to its end with stencil shadows, then blobs textured with the
// shipped default texture.
TEST_F(RunnerShadowTest, TheShadowSampleShowsStencilShadowsThenBlobs)
{
    std::string output;
    ASSERT_EQ(RunVek("--window 160x120 --frame-time 0.05 --until-exit -C " VEK_CONTENT_DIR "/samples shadows.vek",
                        output),
              0)
        << output;
    EXPECT_EQ(output.find("cannot do stencil shadows"), std::string::npos) << output;
    EXPECT_NE(output.find("Loading script resource 'shadows_blobs.vek'"), std::string::npos) << output;
    EXPECT_NE(output.find("Loading texture 'blob_shadow.bmp'"), std::string::npos) << output;
}

} // namespace
