/*
 * Tests the texture resource: its initial settings, the texture matrix built from scroll, scale
 * and frame-grid animation, frame sequences made from numbered sibling files, the device hooks
 * called while a renderer is active, and loading, caching and reloading through the resource
 * manager. The fixture resets the resource caches, world age, renderer, hooks and image scaling
 * around each test, since that state is library-wide and would otherwise carry from one test into
 * the next. FrameSequenceTest writes four pictures and tags each loaded frame with the address of
 * its own slot in a private array, so the device texture a sequence returns identifies the frame
 * it shows. Log lines gathered by Lines() are cleared before each step whose output is checked.
 */
#include "assets/Texture.h"

#include "AssetTestSupport.h"
#include "PictureBytes.h"
#include "assets/ImageFile.h"
#include "core/TextBuffer.h"
#include "core/WorldAge.h"
#include "host/VekEngine.h"
#include "e2e/ScratchDirectory.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using asset_test::AssetTest;
using asset_test::Lines;
using picture_bytes::Bmp;

// These four helpers wrap one float, int, vector or string in a VALUE, the argument type SetScroll
// and SetScale take; a string argument shows that a value of another kind leaves an axis unset.
VALUE Float(float f)
{
    VALUE value;
    value.SetFloat(f);
    return value;
}

VALUE Int(int i)
{
    VALUE value;
    value.SetInt(i);
    return value;
}

VALUE Vector(float a, float b, float c, float d)
{
    VALUE value;
    value.SetVector({a, b, c, d});
    return value;
}

VALUE Text(const char* text)
{
    VALUE value;
    value.SetString(text);
    return value;
}

// The world's age, the resource caches and the renderer hooks are library-wide; each test
// starts from none and puts them back.
class TextureTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        // Emptying the caches keeps a texture loaded by an earlier test from being returned here.
        ResourceManager::Cleanup();
        // Age 0 makes every time-driven matrix start from zero.
        WorldAge::Set(0.0f);
        Lines().clear();
    }

    void TearDown() override
    {
        ResourceManager::Cleanup();
        // No renderer and empty hooks, so later tests make no device copies; scaling 1.0 undoes
        // any SetTextureScaling a test or script made.
        ResourceManager::SetActiveRenderer(nullptr);
        ResourceManager::SetDeviceHooks({});
        ImageFile::SetScaling(1.0f, 0);
        WorldAge::Set(0.0f);
        AssetTest::TearDown();
    }

    // Loads a texture from the test directory through the resource manager.
    Texture* LoadTexture(const std::string& name, int scale = 1, int mipmaps = 1)
    {
        Texture* texture = nullptr;
        const std::string path = (directory / name).string();
        // The file name goes into the failure message; on failure the returned pointer stays null.
        EXPECT_EQ(ResourceManager::LoadTexture(path.c_str(), &texture, scale, mipmaps), ERROR_NONE) << name;
        return texture;
    }
};

TEST_F(TextureTest, SizedTextureHasZeroPixelsAndTheInitialSettings)
{
    // 3 x 2 pixels at 4 bytes each gives the 24 zero bytes expected.
    const Texture texture(3, 2);
    EXPECT_EQ(texture.pixels, std::vector<std::uint8_t>(24, 0));
    EXPECT_EQ(texture.propertyFlags, Texture::FILTERS);
    EXPECT_EQ(texture.colorOperation, 2u);
    EXPECT_EQ(texture.alphaOperation, 1u);
    EXPECT_EQ(texture.mipmaps, 1u);
    EXPECT_EQ(texture.AnimationMode(), Texture::ANIMATION_NONE);
    EXPECT_FALSE(texture.HasTextureTransform());
}

TEST_F(TextureTest, MipmapsOffClearsClampingAndFilteringForGood)
{
    Texture texture;
    texture.SetTextureProperty(Texture::CLAMPUV, true);
    // Turning mipmaps off clears CLAMPUV and FILTERS, and turning them on again restores neither.
    texture.SetMipmaps(0);
    EXPECT_EQ(texture.propertyFlags & (Texture::CLAMPUV | Texture::FILTERS), 0u);
    texture.SetMipmaps(1);
    EXPECT_EQ(texture.propertyFlags & (Texture::CLAMPUV | Texture::FILTERS), 0u);
}

TEST_F(TextureTest, ScrollAndScaleFollowTheWorldsAge)
{
    Texture texture;
    // The first axis scrolls at 0.5 texture widths per second; the second gets integer 0.
    texture.SetScroll(Float(0.5f), Int(0));
    EXPECT_TRUE(texture.HasTextureTransform());
    EXPECT_NE(texture.propertyFlags & Texture::TEXTURE_TRANSFORM, 0u);
    WorldAge::Set(2.0f);
    const MATRIX44& scrolled = texture.GetTextureMatrix();
    // Translation sits in row 2: 0.5 per second at age 2.0 gives 1.0.
    EXPECT_EQ(scrolled.m[2][0], 1.0f) << "half a texture width per second";
    EXPECT_EQ(scrolled.m[2][1], 0.0f);
    // The second axis is stored negated, so a zero speed shows as negative zero; EXPECT_EQ alone
    // cannot tell 0 from -0.
    EXPECT_TRUE(std::signbit(scrolled.m[2][1]));
    EXPECT_EQ(scrolled.m[0][0], 1.0f);

    Texture constant;
    // With the first two components zero, the fourth component acts as a constant factor of 2 on
    // both axes.
    constant.SetScale(Vector(0, 0, 0, 2), Vector(0, 0, 0, 2));
    EXPECT_EQ(constant.GetTextureMatrix().m[0][0], 2.0f);
    EXPECT_EQ(constant.GetTextureMatrix().m[1][1], 2.0f);

    Texture swinging;
    swinging.SetScale(Vector(0.5f, 6.2832f, 0, 1), Text("ignored"));
    WorldAge::Set(0.25f);
    // At age 0.25 the result 1.5 equals 1 + 0.5 sin(6.2832 x 0.25), and at 0.75 it is 1 - 0.5: the
    // first component acts as amplitude, the second as angular speed and the fourth as base.
    EXPECT_NEAR(swinging.GetTextureMatrix().m[0][0], 1.5f, 1e-4f);
    EXPECT_EQ(swinging.GetTextureMatrix().m[1][1], 0.0f) << "a value of another kind leaves the axis unset";
    WorldAge::Set(0.75f);
    EXPECT_NEAR(swinging.GetTextureMatrix().m[0][0], 0.5f, 1e-4f);
}

TEST_F(TextureTest, ScrollChangedWhileTheWorldStandsStillTakesEffect)
{
    Texture texture;
    WorldAge::Set(3.0f);
    texture.SetScroll(Float(0.5f), Float(0.0f));
    // 0.5 per second at age 3 gives 1.5; after the new speed the matrix is built again at the same
    // age, giving 1.0 x 3 = 3 rather than the earlier 1.5.
    EXPECT_EQ(texture.GetTextureMatrix().m[2][0], 1.5f);
    texture.SetScroll(Float(1.0f), Float(0.0f));
    EXPECT_EQ(texture.GetTextureMatrix().m[2][0], 3.0f);
    texture.SetScale(Float(2.0f), Float(2.0f));
    // A plain float scale is a rate like scroll: 2 x age 3 = 6.
    EXPECT_EQ(texture.GetTextureMatrix().m[0][0], 6.0f);

    // A new world starts its age again.
    WorldAge::Set(1.0f);
    // Setting the age back to 1 gives 1.0 x 1, not a value carried from age 3.
    EXPECT_EQ(texture.GetTextureMatrix().m[2][0], 1.0f);
}

// Expected cell offsets in the matrix's translation row for one animation value.
struct GridCase {
    float animationValue;
    float row;     // element (2, 0)
    float column;  // minus element (2, 1)
};

TEST_F(TextureTest, FrameGridShiftsByWholeCellsOfTheAnimationValue)
{
    Texture texture;
    // Sixteen cells of a 4 x 4 grid at 8 frames per second take 2 seconds.
    ASSERT_EQ(texture.SetFrameGrid(4, 8.0f), ERROR_NONE);  // period 2 s
    EXPECT_TRUE(texture.HasTextureTransform());
    EXPECT_NE(texture.propertyFlags & Texture::TEXTURE_TRANSFORM, 0u);
    WorldAge::Set(100.0f);  // grids do not follow the world's age
    // Value 0.9 x 8 = 7.2 gives frame 7: 7 / 4 = 1 puts row at 0.25 and 7 % 4 = 3 puts column at
    // 0.75; 2.3 and 4.3 wrap by the 2 s period to 0.3, frame 2, column 0.5.
    const GridCase cases[] = {{2.3f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.9f, 0.25f, 0.75f},
                              {1.99f, 0.75f, 0.75f}, {4.3f, 0.0f, 0.5f}};
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.animationValue);
        texture.SetAnimationValue(c.animationValue);
        const MATRIX44& matrix = texture.GetTextureMatrix();
        EXPECT_EQ(matrix.m[2][0], c.row);
        EXPECT_EQ(matrix.m[2][1], -c.column);
        EXPECT_EQ(matrix.m[0][0], 1.0f);
    }
    texture.SetAnimationValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(texture.GetTextureMatrix().m[2][0], 0.0f) << "an undefined value shows the first frame";
}

struct BadAnimationCase {
    int gridSize;
    float framesPerSecond;
};

TEST_F(TextureTest, AnimationsThatCouldNeverAdvanceAreInvalidArguments)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // 1e-40 is a subnormal float, a rate so small it is rejected like zero, NaN and infinity.
    const BadAnimationCase cases[] = {{0, 8.0f}, {-2, 8.0f}, {4, 0.0f}, {4, -8.0f}, {4, nan}, {4, infinity},
                                      {4, 1e-40f}};
    for (const BadAnimationCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.gridSize) + " at " + std::to_string(c.framesPerSecond));
        Texture texture;
        Lines().clear();
        EXPECT_EQ(texture.SetFrameGrid(c.gridSize, c.framesPerSecond), ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(texture.AnimationMode(), Texture::ANIMATION_NONE);
        // Each rejected call logs exactly one line.
        EXPECT_EQ(Lines().size(), 1u);
        // SetFrameSequence takes only the rate, so it is tried once per bad rate and skipped for
        // the bad grid sizes.
        if (c.gridSize > 0) {
            EXPECT_EQ(texture.SetFrameSequence(c.framesPerSecond), ERROR_INVALID_ARGUMENT);
            EXPECT_EQ(texture.AnimationMode(), Texture::ANIMATION_NONE);
        }
    }
}

class FrameSequenceTest : public TextureTest {
protected:
    // sky.bmp, sky1.bmp, sky2.bmp and sky3.bmp, each with its own fake device copy.
    void SetUp() override
    {
        TextureTest::SetUp();
        // All four files hold the same default picture; frames are told apart only by their device
        // pointers.
        for (const char* name : {"sky.bmp", "sky1.bmp", "sky2.bmp", "sky3.bmp"}) WriteFile(name, Bmp{}.Bytes());
        sky = LoadTexture("sky.bmp");
        ASSERT_NE(sky, nullptr);
        Lines().clear();
    }

    // The frame number the sequence shows at the world age now (sky is 0).
    int FrameAt(float now)
    {
        WorldAge::Set(now);
        void* device = sky->GetDeviceTexture();
        for (int frame = 0; frame < 4; ++frame) {
            if (device == &m_devices[frame]) return frame;
        }
        return -1;
    }

    void GiveDeviceCopies()
    {
        const char* names[] = {"sky.bmp", "sky1.bmp", "sky2.bmp", "sky3.bmp"};
        // Called after SetFrameSequence, each load returns the cached frame texture the sequence
        // holds, so every frame gets a distinct tag.
        for (int frame = 0; frame < 4; ++frame) LoadTexture(names[frame])->deviceTexture = &m_devices[frame];
    }

    Texture* sky = nullptr;

private:
    // Only the addresses are used; the values are never read.
    int m_devices[4] = {};
};

TEST_F(FrameSequenceTest, NumberedFilesFormARingThatPlaysFromWhenItStarted)
{
    WorldAge::Set(5.0f);  // long after the world's first second
    ASSERT_EQ(sky->SetFrameSequence(10.0f), ERROR_NONE);
    EXPECT_EQ(sky->FrameCount(), 4u);
    EXPECT_EQ(sky->AnimationMode(), Texture::ANIMATION_FRAME_SEQUENCE);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "...loaded 4 frames\n");
    EXPECT_FALSE(sky->HasTextureTransform());
    GiveDeviceCopies();

    // At 10 frames per second a frame lasts 0.1 s, counted from age 5.0, when the sequence
    // started, not from age 0.
    EXPECT_EQ(FrameAt(5.05f), 0);
    EXPECT_EQ(FrameAt(5.15f), 1);
    EXPECT_EQ(FrameAt(5.35f), 3) << "two frames at once, the rest carried over";
    // From 5.0, 0.42 s is 4.2 frames, and frame 4 of a ring of 4 is frame 0 again.
    EXPECT_EQ(FrameAt(5.42f), 0) << "the ring closes";
    EXPECT_EQ(FrameAt(5.42f), 0);

    // Out of sight for seconds: resumes where it stopped.
    EXPECT_EQ(FrameAt(9.0f), 0);
    // The jump of more than 3.5 s to age 9.0 is not played through: the ring still shows 0 there
    // and at 9.05, and moves to 1 at 9.15.
    EXPECT_EQ(FrameAt(9.05f), 0);
    EXPECT_EQ(FrameAt(9.15f), 1);
    // A new world starts at age 0 again.
    EXPECT_EQ(FrameAt(0.0f), 1);
    // Going back to age 0 keeps frame 1; 0.15 s later it shows 2.
    EXPECT_EQ(FrameAt(0.15f), 2);
    // A gap longer than the whole ring advances by whole frames modulo its length.
    EXPECT_EQ(FrameAt(0.75f), 0) << "six frames on: 2 + 6 = 8, the ring of 4 twice";
}

TEST_F(FrameSequenceTest, AnimatingAFrameOnItsOwnLeavesTheSequenceItBelongsTo)
{
    ASSERT_EQ(sky->SetFrameSequence(10.0f), ERROR_NONE);
    Texture* first = LoadTexture("sky1.bmp");
    ASSERT_EQ(first->SetFrameSequence(10.0f), ERROR_NONE);
    EXPECT_EQ(first->FrameCount(), 1u);
    GiveDeviceCopies();

    EXPECT_EQ(FrameAt(0.05f), 0);
    EXPECT_EQ(FrameAt(0.15f), 1);
    EXPECT_EQ(FrameAt(0.25f), 2);
    EXPECT_EQ(FrameAt(0.35f), 3);
    EXPECT_EQ(FrameAt(0.45f), 0);
    // A frame texture running its own one-frame sequence returns its own device pointer, while the
    // sky sequence still passes through all four frames.
    EXPECT_EQ(first->GetDeviceTexture(), first->deviceTexture);
}

TEST_F(FrameSequenceTest, OneFramePerSecondStillAdvances)
{
    ASSERT_EQ(sky->SetFrameSequence(1.0f), ERROR_NONE);
    GiveDeviceCopies();
    EXPECT_EQ(FrameAt(0.5f), 0);
    // At one frame per second a frame lasts 1 s: 0.5 shows 0, 1.25 shows 1 and 2.5 shows 2.
    EXPECT_EQ(FrameAt(1.25f), 1);
    EXPECT_EQ(FrameAt(2.5f), 2);
}

TEST_F(FrameSequenceTest, FramesLoadLikeTheAnimatedTextureAndAreCachedOnTheirOwn)
{
    // The default picture is 3 pixels wide, so half scaling reads it 1 pixel wide.
    ImageFile::SetScaling(0.5f, 0);
    // Marking sky dirty makes the cached texture from SetUp be read again with the new scaling.
    ResourceManager::MakeResourceDirty((directory / "sky.bmp").c_str());
    // Mipmaps 0 lets the test check that the frames take the animated texture's setting.
    sky = LoadTexture("sky.bmp", 1, 0);
    ASSERT_EQ(sky->loadedWithScaling, 1u);
    ASSERT_EQ(sky->width, 1u);
    ASSERT_EQ(sky->SetFrameSequence(10.0f), ERROR_NONE);
    // Scaling is back to 1.0 before sky2 is asked for, so a width of 1 can only come from the load
    // the sequence made.
    ImageFile::SetScaling(1.0f, 0);

    Lines().clear();
    Texture* second = LoadTexture("sky2.bmp");
    EXPECT_EQ(Lines().size(), 1u) << "already cached by the sequence";
    EXPECT_EQ(second->width, 1u) << "read with the scale flag of the animated texture";
    EXPECT_EQ(second->mipmaps, 0u);
}

TEST_F(FrameSequenceTest, AFrameThatIsNotARegularFileEndsTheSequence)
{
    // A named pipe without a writer stands at sky4.bmp; the count of 4 and the unblocked reader
    // show the sequence ends there without opening it.
    UnwrittenFifo fifo((directory / "sky4.bmp").string());
    ASSERT_EQ(sky->SetFrameSequence(10.0f), ERROR_NONE);
    EXPECT_EQ(sky->FrameCount(), 4u);
    EXPECT_FALSE(fifo.ReaderBlocked());
}

TEST_F(FrameSequenceTest, SequenceWithoutFramesOrWithALongExtension)
{
    WriteFile("wall.bmp", Bmp{}.Bytes());
    Texture* wall = LoadTexture("wall.bmp");
    Lines().clear();
    ASSERT_EQ(wall->SetFrameSequence(10.0f), ERROR_NONE);
    EXPECT_EQ(wall->FrameCount(), 1u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"...loaded 1 frames\n"}));
    // Any non-null pointer serves as the device tag; with one frame the sequence returns it at any
    // age.
    wall->deviceTexture = wall;
    WorldAge::Set(0.55f);
    EXPECT_EQ(wall->GetDeviceTexture(), wall);

    Texture jpeg;
    // A four-letter extension is rejected with ERROR_FAILED and one log line, and no animation
    // mode is set.
    CopyText(jpeg.resourceName, "wall.jpeg");
    Lines().clear();
    EXPECT_EQ(jpeg.SetFrameSequence(10.0f), ERROR_FAILED);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"*** ERROR:  invalid file extension for texture 'wall.jpeg'\n"}));
    EXPECT_EQ(jpeg.AnimationMode(), Texture::ANIMATION_NONE);
}

// Records the hooks' calls.
std::vector<std::string> g_hookCalls;

// Each hook appends one line to g_hookCalls: the created texture's resource name, or its property
// flags as a decimal number.
ResourceManager::DeviceHooks RecordingHooks()
{
    ResourceManager::DeviceHooks hooks;
    hooks.createTexture = [](Renderer*, Texture* texture) { g_hookCalls.push_back(std::string("create ") + texture->resourceName); };
    hooks.applyTextureStates = [](Renderer*, Texture* texture) {
        g_hookCalls.push_back("apply " + std::to_string(texture->propertyFlags));
    };
    return hooks;
}

TEST_F(TextureTest, ActiveRendererMakesDeviceCopiesAndAppliesStates)
{
    WriteFile("ground.bmp", Bmp{}.Bytes());
    ResourceManager::SetDeviceHooks(RecordingHooks());
    g_hookCalls.clear();
    Texture* ground = LoadTexture("ground.bmp");
    ground->SetTextureProperty(Texture::CLAMPUV, true);
    EXPECT_TRUE(g_hookCalls.empty()) << "no renderer, no device copies";

    int renderer = 0;
    // The hooks never read the renderer, so any non-null address works as the active one.
    ResourceManager::SetActiveRenderer(reinterpret_cast<Renderer*>(&renderer));
    ResourceManager::MakeResourceDirty((directory / "ground.bmp").c_str());
    LoadTexture("ground.bmp");
    ground->SetTextureProperty(Texture::CLAMPUV, false);
    // One create for the reload made while the renderer is active, then one apply for the property
    // change.
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"create " + (directory / "ground.bmp").string(), "apply 2"}));
}

TEST_F(TextureTest, ResourceManagerReadsCachesAndReloadsPictures)
{
    const std::string path = WriteFile("ground.bmp", Bmp{}.Bytes());
    Texture* ground = LoadTexture("ground.bmp");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->width, 3u);
    // A first load logs two lines.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Loading texture '" + path + "'...\n", "\t(loading...)\n"}));

    WriteFile("ground.bmp", Bmp{.width = 5, .height = 4}.Bytes());
    EXPECT_EQ(LoadTexture("ground.bmp"), ground);
    EXPECT_EQ(ground->width, 3u) << "cached: the file is not read again";

    ResourceManager::MakeResourceDirty(path.c_str());
    EXPECT_EQ(LoadTexture("ground.bmp"), ground);
    EXPECT_EQ(ground->width, 5u) << "dirty: read again into the same texture";
    EXPECT_EQ(ground->height, 4u);

    // A reload that meets a broken file keeps the former picture and reads again next time.
    WriteFile("ground.bmp", Bmp{.width = 7, .height = 7}.Bytes().substr(0, 70));
    // The file was cut to 70 bytes, so the reload fails as truncated.
    ResourceManager::MakeResourceDirty(path.c_str());
    Lines().clear();
    Texture* out = nullptr;
    EXPECT_EQ(ResourceManager::LoadTexture(path.c_str(), &out, 1, 1), ERROR_FILE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Lines().back(), "*** ERROR: file error image file '" + path + "' is truncated\n");
    EXPECT_EQ(ground->width, 5u);
    // The former 5 x 4 picture stays whole: 5 x 4 x 4 = 80 bytes.
    EXPECT_EQ(ground->pixels.size(), 5u * 4u * 4u);
    EXPECT_EQ(ResourceManager::LoadTexture(path.c_str(), &out, 1, 1), ERROR_FILE) << "never handed out half-read";

    WriteFile("ground.bmp", Bmp{.width = 7, .height = 7}.Bytes());
    EXPECT_EQ(LoadTexture("ground.bmp"), ground);
    EXPECT_EQ(ground->width, 7u);
    // A successful load clears the dirty mark.
    EXPECT_EQ(ground->dirty, 0);
}

TEST_F(TextureTest, FirstLoadOfABrokenPictureIsNeverHandedOut)
{
    // 16-bit TGA is rejected; both tries fail and yield nothing, so a failed first load is not
    // cached.
    const std::string path = WriteFile("broken.tga", picture_bytes::Tga{.pixelDepth = 16}.Bytes());
    Texture* out = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ResourceManager::LoadTexture(path.c_str(), &out, 1, 1), ERROR_FILE);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(Lines().back(), "*** ERROR: file error 16bit tga files are not supported\n");
}

TEST_F(TextureTest, ScriptsSetTheScalingAndFlagTexturesForReloading)
{
    const std::string path = WriteFile("ground.bmp", Bmp{.width = 4, .height = 2}.Bytes());
    VekEngine::CreateInstance();
    Engine* engine = VekEngine::Instance();
    // Scaling 0.5 halves the 4 x 2 picture to 2 x 1; TearDown puts the scaling back to 1.0.
    ASSERT_EQ(engine->ExecuteScript("SetTextureScaling(0.5, 0)"), ERROR_NONE);
    Texture* ground = LoadTexture("ground.bmp");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->width, 2u);
    EXPECT_EQ(ground->height, 1u);

    WriteFile("ground.bmp", Bmp{.width = 8, .height = 6}.Bytes());
    ASSERT_EQ(engine->ExecuteScript(("MakeResourceDirty(\"" + path + "\")").c_str()), ERROR_NONE);
    // The script's MakeResourceDirty makes the next load read the 8 x 6 file again, still at half
    // scale, giving 4 x 3.
    EXPECT_EQ(LoadTexture("ground.bmp"), ground);
    EXPECT_EQ(ground->width, 4u);
    EXPECT_EQ(ground->height, 3u);
    VekEngine::DeleteInstance();
}

} // namespace
