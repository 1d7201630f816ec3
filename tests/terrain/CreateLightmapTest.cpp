/*
 * Tests TerrainObject::CreateLightmap, which lights a heightmap picture and writes the result as a
 * BMP. The main test rebuilds the expected pixels from the same environment using the plain
 * lightmap and blur functions. It then reads the written file back through ReadLightmap and
 * compares the two byte for byte. Other tests check the progress reports, the black picture
 * without an environment and the script command's argument count. They also check that every
 * failure leaves no output, that a heightmap too large for available memory is refused, and that
 * output onto the heightmap is refused under any path that opens it.
 */
#include "TerrainFixture.h"
#include "assets/PlainBlur.h"
#include "terrain/PlainLightmap.h"

#include "platform/AvailableMemory.h"
#include "render/Environment.h"
#include "terrain/LightmapGenerator.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

class CreateLightmapTest : public TerrainTest {
protected:
    // Reads a written lightmap back into the generator's layout: red in byte 0, memory row 0
    // first (the writer stores it as the top row, which the reader puts last).
    std::vector<std::uint8_t> ReadLightmap(const std::string& name, std::uint32_t& width, std::uint32_t& height) const
    {
        ContentFile file;
        Texture picture;
        // EXPECT is used here because gtest's ASSERT macros work only in functions returning void.
        EXPECT_EQ(file.Open((directory / name).c_str(), ContentFile::MODE_READ), ERROR_NONE);
        EXPECT_EQ(ImageFile::ReadBMP(picture, file, 0), ERROR_NONE);
        width = picture.width;
        height = picture.height;
        std::vector<std::uint8_t> pixels(picture.pixels.size(), 0);
        // Channels are swapped (byte 2 - c) and rows are flipped (height - 1 - y), so with height
        // 29, memory row 0 comes from picture row 28. The alpha byte is never written and stays 0.
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels[(std::size_t{y} * width + x) * 4 + static_cast<std::size_t>(c)] =
                        picture.pixels[(std::size_t{height - 1 - y} * width + x) * 4 + static_cast<std::size_t>(2 - c)];
        return pixels;
    }

    static std::vector<std::uint8_t> WithoutAlpha(std::vector<std::uint8_t> pixels)
    {
        // Zeroes every fourth byte so the generator's output can be compared with a read-back
        // picture that has no alpha.
        for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
        return pixels;
    }

    std::string Path(const std::string& name) const { return (directory / name).string(); }
};

std::uint8_t Hills(std::uint32_t x, std::uint32_t y)
{
    // 60·sin·cos lies in [-60, 60] and the remainder in [0, 10], so heights span 60 to 190 and
    // never wrap in a byte.
    return static_cast<std::uint8_t>(120 + 60 * std::sin(x * 0.21) * std::cos(y * 0.13) + (x * 7 + y * 3) % 11);
}

TEST_F(CreateLightmapTest, WritesTheLitBlurredPictureOfTheHeightmap)
{
    WriteHeightmap("hills.bmp", 37, 29, Hills);
    Environment environment;
    ASSERT_EQ(Run(&environment, "ambient_light = COLOR(0.15, 0.1, 0.2, 1.0);"), ERROR_NONE);
    InfiniteLightSource* low = environment.AddInfiniteLightSource();
    ASSERT_EQ(low->SetPosition({-100.0f, 4.0f, 10.0f}), ERROR_NONE);
    environment.AddInfiniteLightSource();  // keeps the direction (1, 1, 1)

    std::vector<float> progress;
    // The lambda captures nothing, so it reaches the vector through this static pointer.
    static std::vector<float>* reported = nullptr;
    reported = &progress;
    engine->SetProgressCallback([](float fraction) { reported->push_back(fraction); });
    ASSERT_EQ(TerrainObject::CreateLightmap("hills.bmp", Path("hills_lightmap.bmp").c_str(), 3, &environment), ERROR_NONE);
    // Cleared before progress goes out of scope, so no later report writes through the pointer.
    engine->SetProgressCallback(nullptr);

    EXPECT_TRUE(Logged("creating shadowmap from heightmap 'hills.bmp'...\n"));
    EXPECT_TRUE(Logged("\tsaving bitmap '" + Path("hills_lightmap.bmp") + "'...\n"));
    // The low light's rays are proven first (one share), then the rows are lit (the other).
    ASSERT_GT(progress.size(), 2u * 29u);
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // With 29 rows, the lighting half advances by 1/29 of a half per row. The checked entry
    // therefore sits one row's step past the halfway mark, at (1 + 1/29) / 2.
    EXPECT_EQ(progress[progress.size() - 28], (1.0f + 1.0f / 29.0f) / 2.0f);

    // The expected picture is built independently from the same heights, ambient light and light
    // list, then blurred with the same value 3.
    Texture heights = MakeHeightmap(37, 29, Hills);
    LightmapLighting lighting;
    lighting.base = environment.AmbientLight();
    for (int i = 0; i < environment.LightCount(); ++i)
        lighting.lights.push_back({environment.Light(i)->Direction(), environment.Light(i)->Color()});
    std::vector<std::uint8_t> expected = plain::Lightmap(heights.pixels.data(), 37, 29, lighting);
    plain::Blur(expected, 37, 29, 3);
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint8_t> written = ReadLightmap("hills_lightmap.bmp", width, height);
    EXPECT_EQ(width, 37u);
    EXPECT_EQ(height, 29u);
    EXPECT_EQ(written, WithoutAlpha(expected));
}

TEST_F(CreateLightmapTest, WithoutEnvironmentThePictureIsBlackAndHasTheBmpSize)
{
    WriteHeightmap("hills.bmp", 256, 256, Hills);
    ASSERT_EQ(TerrainObject::CreateLightmap("hills.bmp", Path("hills_lightmap.bmp").c_str(), 0, nullptr), ERROR_NONE);
    // 256 rows of 256 × 3 bytes need no row padding. The 196608 bytes of pixels plus the 54-byte
    // BMP headers make 196662.
    EXPECT_EQ(std::filesystem::file_size(directory / "hills_lightmap.bmp"), 196662u);
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint8_t> written = ReadLightmap("hills_lightmap.bmp", width, height);
    // All zero: with no environment, nothing lights the terrain.
    EXPECT_EQ(written, std::vector<std::uint8_t>(written.size(), 0));
}

TEST_F(CreateLightmapTest, EngineCommandTakesThreeValues)
{
    WriteHeightmap("flat.bmp", 8, 8, [](std::uint32_t, std::uint32_t) { return 10; });
    const std::string script = "CreateLightmap(\"flat.bmp\", \"" + Path("flat_lightmap.bmp") + "\", 2)";
    ASSERT_EQ(engine->ExecuteScript(script.c_str()), ERROR_NONE);
    EXPECT_TRUE(std::filesystem::exists(directory / "flat_lightmap.bmp"));
    // With only two values, the command fails and writes nothing.
    EXPECT_NE(engine->ExecuteScript("CreateLightmap(\"flat.bmp\", \"other.bmp\")"), ERROR_NONE);
    EXPECT_FALSE(std::filesystem::exists("other.bmp"));
}

TEST_F(CreateLightmapTest, FailuresAreReportedAndLeaveNoPicture)
{
    WriteHeightmap("hills.bmp", 16, 16, Hills);
    WriteText("broken.bmp", "BM not a picture");
    // Each row must produce its error code, exactly one logged error and no out.bmp. The rows are
    // an absent heightmap, an unreadable one, an output directory that does not exist, and a blur
    // value of 32.
    const struct Case {
        const char* heightmap;
        std::string output;
        int blur;
        ERROR_CODE expected;
    } cases[] = {
        {"missing.bmp", Path("out.bmp"), 0, ERROR_FILE},
        {"broken.bmp", Path("out.bmp"), 0, ERROR_FILE},
        {"hills.bmp", Path("no/such/directory/out.bmp"), 0, ERROR_FILE},
        {"hills.bmp", Path("out.bmp"), 32, ERROR_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        TerrainLog().clear();
        EXPECT_EQ(TerrainObject::CreateLightmap(c.heightmap, c.output.c_str(), c.blur, nullptr), c.expected) << c.heightmap;
        EXPECT_EQ(Errors().size(), 1u) << c.heightmap;
        EXPECT_FALSE(std::filesystem::exists(directory / "out.bmp"));
    }
}

// A heightmap whose lighting cannot fit in memory is refused before a byte of it is read (the
// file is sparse: its size alone tells), with an error naming it, instead of the kernel ending
// the process part way through.
TEST_F(CreateLightmapTest, RefusesAHeightmapTooLargeForTheMemory)
{
    const std::uint64_t available = AvailableMemoryBytes();
    ASSERT_GT(available, 0u);
    // A quarter of the available bytes plus 2^28 pixels, so at four bytes a pixel the picture
    // alone exceeds the memory. At three bytes a pixel, the file size below implies that pixel
    // count.
    const std::uint64_t pixels = available / 4 + (std::uint64_t{1} << 28);
    {
        std::ofstream huge(directory / "huge.bmp", std::ios::binary);
        huge << "BM";
    }
    std::filesystem::resize_file(directory / "huge.bmp", pixels * 3);
    TerrainLog().clear();
    EXPECT_EQ(TerrainObject::CreateLightmap("huge.bmp", Path("out.bmp").c_str(), 3, nullptr), ERROR_OUT_OF_MEMORY);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("heightmap 'huge.bmp' is too large to light here"), std::string::npos) << Errors()[0];
    EXPECT_FALSE(std::filesystem::exists(directory / "out.bmp"));
    EXPECT_LT(LightmapPeakBytes(std::uint64_t{16384} * 16384, 1), std::uint64_t{16384} * 16384 * 12);  // three pictures
}

TEST_F(CreateLightmapTest, RefusesToOverwriteTheHeightmap)
{
    WriteHeightmap("hills.bmp", 16, 16, Hills);
    const auto contents = [&] {
        std::ifstream in(directory / "hills.bmp", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = contents();
    // A hard link is a second name for the same file, so comparing path strings would not catch
    // it.
    std::filesystem::create_hard_link(directory / "hills.bmp", directory / "link.bmp");
    for (const char* output : {"hills.bmp", "link.bmp"}) {
        TerrainLog().clear();
        EXPECT_EQ(TerrainObject::CreateLightmap("hills.bmp", Path(output).c_str(), 0, nullptr), ERROR_INVALID_ARGUMENT);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("heightmap itself"), std::string::npos);
    }
    // Neither refused call changed a byte of the heightmap.
    EXPECT_EQ(contents(), before);
}

// The heightmap is read and the lightmap written with backslashes as '/', the heightmap found
// in the content directory: the guard compares the files those paths open.
TEST_F(CreateLightmapTest, RefusesToOverwriteTheHeightmapUnderAnySpellingOfItsPath)
{
    std::filesystem::create_directories(directory / "sub");
    WriteHeightmap("sub/h.bmp", 16, 16, Hills);
    const auto contents = [&] {
        std::ifstream in(directory / "sub/h.bmp", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = contents();
    const struct Case {
        const char* heightmap;
        std::string output;
    } cases[] = {
        {"sub\\h.bmp", Path("sub/h.bmp")},
        {"sub/h.bmp", Path("sub\\h.bmp")},
        {"sub\\h.bmp", Path("sub\\h.bmp")},
    };
    // Every mix of backslash and slash spellings must be refused, and the file must stay
    // unchanged.
    for (const Case& c : cases) {
        TerrainLog().clear();
        EXPECT_EQ(TerrainObject::CreateLightmap(c.heightmap, c.output.c_str(), 0, nullptr), ERROR_INVALID_ARGUMENT)
            << c.heightmap << " -> " << c.output;
        EXPECT_EQ(contents(), before) << c.heightmap << " -> " << c.output;
    }
}

} // namespace
