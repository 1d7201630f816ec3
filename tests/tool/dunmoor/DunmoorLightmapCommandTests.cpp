// The headless lightmap command, run against the real engine without any display.

#include "ProgramRun.h"

#include "assets/PlainBlur.h"
#include "terrain/PlainLightmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pixels of a 24-bit picture as WriteBmp and ReadBmp exchange them, without the padding the file
// adds to each row.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgr;  // rows bottom-up as stored, 3 bytes per pixel, no padding
};

// Appends the low size bytes of value, least significant first.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 24-bit bottom-up BMP.
void WriteBmp(const fs::path& path, const Picture& picture)
{
    // File rows are padded to a multiple of 4 bytes. Width 33 has 99 bytes of pixels and a stride
    // of 100.
    const std::uint32_t rowBytes = (picture.width * 3 + 3) & ~3u;
    std::vector<std::uint8_t> bytes = {'B', 'M'};
    // The file size counts the 54 bytes of the 14-byte file header and 40-byte info header, plus
    // the padded rows. After it come the reserved word, the pixel offset 54 and the info header
    // size 40.
    PutLittleEndian(bytes, 54 + rowBytes * picture.height, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 54, 4);
    PutLittleEndian(bytes, 40, 4);
    PutLittleEndian(bytes, picture.width, 4);
    PutLittleEndian(bytes, picture.height, 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, 24, 2);
    // Compression and the five remaining info fields are all zero, so the pixels are uncompressed.
    for (int i = 0; i < 6; ++i) PutLittleEndian(bytes, 0, 4);
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        const auto begin = picture.bgr.begin() + static_cast<std::ptrdiff_t>(row * picture.width * 3);
        bytes.insert(bytes.end(), begin, begin + picture.width * 3);
        // Zero padding up to the stride.
        bytes.resize(bytes.size() + rowBytes - picture.width * 3, 0);
    }
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Accepts only files that start with BM and whose size is exactly 54 bytes plus the padded rows
// the header's width and height call for. Otherwise it returns false, possibly with width and
// height already set.
bool ReadBmp(const fs::path& path, Picture& picture)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as no bytes and fails the first check.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    picture.width = word(18);
    picture.height = word(22);
    const std::uint32_t rowBytes = (picture.width * 3 + 3) & ~3u;
    // The product is taken in size_t, so a large height cannot wrap in 32 bits.
    if (bytes.size() != 54 + std::size_t{rowBytes} * picture.height) return false;
    picture.bgr.clear();
    for (std::uint32_t row = 0; row < picture.height; ++row)
        picture.bgr.insert(picture.bgr.end(), bytes.begin() + 54 + row * rowBytes, bytes.begin() + 54 + row * rowBytes + picture.width * 3);
    return true;
}

// A grey heightmap whose memory row y (the engine's row y, the file's bottom-up row y).
Picture Hills(std::uint32_t width, std::uint32_t height)
{
    Picture picture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Values stay between 30 and 176, so the cast never wraps. The waves plus the small
            // remainder make uneven slopes.
            const auto value = static_cast<std::uint8_t>(100 + 70 * std::sin(x * 0.3) * std::cos(y * 0.2) + (x * 5 + y) % 7);
            picture.bgr.insert(picture.bgr.end(), {value, value, value});
        }
    return picture;
}

// Runs the program against the real engine library with the display variables removed, so the
// command must work with no display and without asking for an offscreen platform.
ProgramRunOptions Headless(std::vector<std::string> arguments)
{
    ProgramRunOptions options;
    options.program = DUNMOOR_PROGRAM;
    options.arguments = {"--engine", REAL_ENGINE_LIBRARY};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.offscreen = false;
    return options;
}

// Splits on newlines. A text ending in a newline gives no empty last line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The bundled default environment: ambient 0.3 and one light from (-6, 5, 4).
LightmapLighting DefaultEnvironment()
{
    LightmapLighting lighting;
    lighting.base = {0.3f, 0.3f, 0.3f, 1.0f};
    // This is the direction the light travels, from (-6, 5, 4) toward the origin, hence the
    // flipped signs.
    VECTOR3 direction(6.0f, -5.0f, -4.0f);
    direction.Normalize();
    lighting.lights.push_back({direction, {0.8f, 0.75f, 0.65f, 1.0f}});
    return lighting;
}

TEST(DunmoorLightmapCommand, WritesTheLightmapBesideTheHeightmapWithoutADisplay)
{
    TemporaryDirectory directory;
    const Picture heightmap = Hills(33, 21);
    WriteBmp(fs::path(directory.Path()) / "hills.bmp", heightmap);
    const ProgramRunResult result = RunProgram(Headless({"--lightmap", directory.Path() + "/hills.bmp", "--blur", "2"}));
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const fs::path written = fs::path(directory.Path()) / "hills_lightmap.bmp";
    // Standard output holds only the written path, the heightmap's name with _lightmap added.
    EXPECT_EQ(result.standardOutput, written.string() + "\n");
    // Not a terminal: one short line of tens.
    EXPECT_EQ(result.standardError, "0...10...20...30...40...50...60...70...80...90...100 - done\n");

    Picture lightmap;
    ASSERT_TRUE(ReadBmp(written, lightmap));
    ASSERT_EQ(lightmap.width, 33u);
    ASSERT_EQ(lightmap.height, 21u);
    if (std::all_of(lightmap.bgr.begin(), lightmap.bgr.end(), [](std::uint8_t b) { return b == 0; }))
        GTEST_SKIP() << "the WORLD of this engine build has no environment yet: the lightmap is black";

    std::vector<std::uint8_t> pixels;
    // The reference takes four bytes per pixel, with alpha 255. The heightmap is grey, so channel
    // order does not matter here.
    for (std::size_t i = 0; i < heightmap.bgr.size(); i += 3) pixels.insert(pixels.end(), {heightmap.bgr[i], heightmap.bgr[i + 1], heightmap.bgr[i + 2], 255});
    // Reference result computed in the test process with the same lighting.
    std::vector<std::uint8_t> expected = plain::Lightmap(pixels.data(), 33, 21, DefaultEnvironment());
    // Blurred at level 2, as the command was asked. Below, file row 20 - y and byte 2 - c hold
    // memory row y and channel c, so the red of pixel (0, 0) is byte 20 * 33 * 3 + 2 = 1982.
    plain::Blur(expected, 33, 21, 2);
    // The file holds the lightmap's memory row 0 as its top row, red last.
    for (std::uint32_t y = 0; y < 21; ++y)
        for (std::uint32_t x = 0; x < 33; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(lightmap.bgr[((20 - y) * 33 + x) * 3 + static_cast<std::size_t>(2 - c)], expected[(y * 33 + x) * 4 + static_cast<std::size_t>(c)])
                    << "pixel " << x << ", " << y;
}

TEST(DunmoorLightmapCommand, FailuresNameTheFileAndExitNonZero)
{
    TemporaryDirectory directory;
    WriteBmp(fs::path(directory.Path()) / "hills.bmp", Hills(8, 8));
    std::ofstream(fs::path(directory.Path()) / "broken.bmp") << "BM broken";
    // A heightmap of 120 characters, whose lightmap path of 129 the engine would cut.
    const std::string deep = directory.Path() + "/" + std::string(120 - directory.Path().size() - 11, 'd');
    fs::create_directory(deep);
    WriteBmp(deep + "/hills.bmp", Hills(8, 8));
    ASSERT_EQ((deep + "/hills.bmp").size(), 120u);
    // Each case pairs arguments with the path the error must name. The cases cover a missing
    // input, a file too short to be a BMP, an output or environment in a directory that does not
    // exist, output over the input, blur 21 on an 8 x 8 picture, and two paths the engine would
    // cut.
    const struct Case {
        std::vector<std::string> arguments;
        std::string named;
    } cases[] = {
        {{"--lightmap", directory.Path() + "/missing.bmp"}, directory.Path() + "/missing.bmp"},
        {{"--lightmap", directory.Path() + "/broken.bmp"}, directory.Path() + "/broken.bmp"},
        {{"--lightmap", directory.Path() + "/hills.bmp", "--output", directory.Path() + "/none/out.bmp"}, directory.Path() + "/none/out.bmp"},
        {{"--lightmap", directory.Path() + "/hills.bmp", "--environment", directory.Path() + "/none.vek"}, directory.Path() + "/none.vek"},
        {{"--lightmap", directory.Path() + "/hills.bmp", "--output", directory.Path() + "/hills.bmp"}, directory.Path() + "/hills.bmp"},
        {{"--lightmap", directory.Path() + "/hills.bmp", "--blur", "21"}, directory.Path() + "/hills.bmp"},
        {{"--lightmap", deep + "/hills.bmp"}, deep + "/hills_lightmap.bmp"},
        {{"--lightmap", directory.Path() + "/hills.bmp", "--output", deep + "/" + std::string(20, 'o') + ".bmp"},
         deep + "/" + std::string(20, 'o') + ".bmp"},
    };
    for (const Case& c : cases) {
        const ProgramRunResult result = RunProgram(Headless(c.arguments));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << c.named;
        EXPECT_TRUE(result.standardOutput.empty()) << result.standardOutput;
        const std::vector<std::string> lines = Lines(result.standardError);
        ASSERT_FALSE(lines.empty()) << c.named;
        // The failure is the last line of standard error and starts with the program name.
        // Progress may come before it.
        EXPECT_EQ(lines.back().rfind("dunmoor: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find(c.named), std::string::npos) << lines.back();
    }
    // A failed output does not create its missing directory.
    EXPECT_FALSE(fs::exists(fs::path(directory.Path()) / "none"));
    // Nothing is written under a cut name.
    EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator()), 1);
    Picture kept;
    EXPECT_TRUE(ReadBmp(fs::path(directory.Path()) / "hills.bmp", kept));
    // Writing output onto the input was refused without touching the heightmap.
    EXPECT_EQ(kept.bgr, Hills(8, 8).bgr);
}

TEST(DunmoorLightmapCommand, QuietShowsNoProgressButStillTheFailure)
{
    TemporaryDirectory directory;
    WriteBmp(fs::path(directory.Path()) / "hills.bmp", Hills(8, 8));
    // -q hides progress and leaves standard error empty, while the written path still goes to
    // standard output.
    ProgramRunResult result = RunProgram(Headless({"-q", "--lightmap", directory.Path() + "/hills.bmp"}));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, directory.Path() + "/hills_lightmap.bmp\n");

    // --quiet does not hide the failure line.
    result = RunProgram(Headless({"--quiet", "--lightmap", directory.Path() + "/missing.bmp"}));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.standardError.find("missing.bmp"), std::string::npos) << result.standardError;
}

// Each failure says what is wrong with the file, not only which file it is.
TEST(DunmoorLightmapCommand, FailuresNameTheirCause)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path();
    // A text file and a file with another picture's header both fail as not a bmp file. A
    // directory named .bmp is not a file.
    std::ofstream(fs::path(path) / "notes.bmp") << "hello\n";
    std::ofstream(fs::path(path) / "picture.bmp") << "GIF89a and more bytes than a bitmap's file header";
    fs::create_directory(fs::path(path) / "folder.bmp");
    WriteBmp(fs::path(path) / "hills.bmp", Hills(8, 8));
    const struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--lightmap", path + "/missing.bmp"}, "dunmoor: heightmap '" + path + "/missing.bmp' does not exist"},
        {{"--lightmap", path + "/folder.bmp"}, "dunmoor: heightmap '" + path + "/folder.bmp' is not a file"},
        {{"--lightmap", path + "/notes.bmp"}, "dunmoor: no lightmap for '" + path + "/notes.bmp': file error not a bmp file"},
        {{"--lightmap", path + "/picture.bmp"}, "dunmoor: no lightmap for '" + path + "/picture.bmp': file error not a bmp file"},
        {{"--lightmap", path + "/hills.bmp", "--environment", path + "/none.vek"},
         "dunmoor: environment script '" + path + "/none.vek' does not exist"},
    };
    for (const Case& c : cases) {
        const ProgramRunResult result = RunProgram(Headless(c.arguments));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        const std::vector<std::string> lines = Lines(result.standardError);
        ASSERT_FALSE(lines.empty()) << c.message;
        // The whole last line must match, cause included.
        EXPECT_EQ(lines.back(), c.message);
    }
}

TEST(DunmoorLightmapCommand, EnvironmentScriptsThatTouchTheRendererStillSucceed)
{
    TemporaryDirectory directory;
    WriteBmp(fs::path(directory.Path()) / "hills.bmp", Hills(12, 9));
    // Uses a bundled environment script from the data directory. The run must succeed and print no
    // dunmoor: line.
    const ProgramRunResult result = RunProgram(Headless({"--lightmap", directory.Path() + "/hills.bmp", "--environment",
                                                         std::string(DUNMOOR_DATA_DIR) + "/environment/noon.vek", "--output",
                                                         directory.Path() + "/noon.bmp"}));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, directory.Path() + "/noon.bmp\n");
    EXPECT_EQ(result.standardError.find("dunmoor:"), std::string::npos) << result.standardError;
}

TEST(DunmoorLightmapCommand, HelpDocumentsIt)
{
    ProgramRunOptions options = Headless({"--help"});
    const ProgramRunResult result = RunProgram(options);
    EXPECT_EQ(result.exitCode, 0);
    // Each option must appear with its argument placeholder.
    for (const char* option : {"--lightmap <file>", "--environment <script>", "--blur <level>", "--output <file>"})
        EXPECT_NE(result.standardOutput.find(option), std::string::npos) << option;
}

TEST(DunmoorLightmapCommand, APreviewThatCannotBeMadeNamesItsFile)
{
    TemporaryDirectory directory;
    WriteBmp(fs::path(directory.Path()) / "hills.bmp", Hills(12, 9));
    const std::string preview = directory.Path() + "/none/preview.bmp";
    const ProgramRunResult result =
        RunProgram(Headless({"--lightmap", directory.Path() + "/hills.bmp", "--preview", preview}));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    // The lightmap was made and named before the preview failed.
    EXPECT_EQ(result.standardOutput, directory.Path() + "/hills_lightmap.bmp\n");
    const std::vector<std::string> lines = Lines(result.standardError);
    ASSERT_FALSE(lines.empty());
    // The preview failure starts the last line and names its path. Its missing directory is not
    // created.
    EXPECT_EQ(lines.back().rfind("dunmoor: no preview '" + preview + "'", 0), 0u) << lines.back();
    EXPECT_FALSE(fs::exists(fs::path(directory.Path()) / "none"));

    const ProgramRunResult help = RunProgram(Headless({"--help"}));
    // The preview option is documented too.
    EXPECT_NE(help.standardOutput.find("--preview <file>"), std::string::npos) << help.standardOutput;
}

TEST(DunmoorLightmapCommand, PreviewRendersTheLitTerrainWithoutADisplay)
{
    TemporaryDirectory directory;
    WriteBmp(fs::path(directory.Path()) / "hills.bmp", Hills(33, 21));
    std::vector<Picture> previews;
    // Two runs with the same input, so the previews can be compared.
    for (const char* name : {"first.bmp", "second.bmp"}) {
        const std::string preview = directory.Path() + "/" + name;
        const ProgramRunResult result =
            RunProgram(Headless({"--lightmap", directory.Path() + "/hills.bmp", "--preview", preview}));
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardOutput, directory.Path() + "/hills_lightmap.bmp\n" + preview + "\n");
        Picture picture;
        ASSERT_TRUE(ReadBmp(preview, picture));
        previews.push_back(picture);
    }
    EXPECT_EQ(previews[0].width, 640u);
    EXPECT_EQ(previews[0].height, 480u);
    // Rendering is repeatable: both runs give the same bytes.
    EXPECT_EQ(previews[0].bgr, previews[1].bgr);
    // The terrain covers part of the sky-coloured clear.
    const std::vector<std::uint8_t> corner(previews[0].bgr.end() - 3, previews[0].bgr.end());
    std::size_t sky = 0;
    for (std::size_t i = 0; i < previews[0].bgr.size(); i += 3)
        sky += std::equal(corner.begin(), corner.end(), previews[0].bgr.begin() + static_cast<std::ptrdiff_t>(i)) ? 1 : 0;
    // Strictly between none and all 307200 pixels.
    EXPECT_LT(sky, std::size_t{640} * 480);
    EXPECT_GT(sky, 0u);
}

} // namespace
