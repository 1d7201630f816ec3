// The vek runner with --window and --screenshot on a private Xvfb.

#include "RunnerSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class RunnerWindowTest : public RunnerTest {
protected:
    std::string Write(const char* name, const char* text)
    {
        const std::filesystem::path path = directory / name;
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(RunnerWindowTest, RendersAScriptAndSavesWhatTheWindowShows)
{
    const std::string script = Write("clear.vek", "Engine()\n{\n    CreateComponent(RENDERER, OPENGL)\n    {\n"
                                                  "        SetClearColor(COLOR(0.2, 0.4, 0.6))\n    }\n}\n");
    const std::string shot = (directory / "shot.bmp").string();
    std::string output;
    ASSERT_EQ(RunVek("--window 40x30 --screenshot " + shot + " --frame-time 0.02 --frames 3 " + script, output), 0)
        << output;
    EXPECT_NE(output.find("Added component X11 window."), std::string::npos) << output;

    const std::vector<unsigned char> bytes = ReadFileBytes(shot);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(ReadU32(bytes, 18), 40u);
    EXPECT_EQ(ReadU32(bytes, 22), 30u);
    EXPECT_EQ(bytes[28], 24);
    const std::size_t rowSize = 40 * 3;  // already a multiple of 4
    ASSERT_EQ(bytes.size(), 54 + rowSize * 30);
    for (std::size_t at = 54; at < bytes.size(); at += 3) {
        ASSERT_EQ(bytes[at], 0x99) << at;      // blue
        ASSERT_EQ(bytes[at + 1], 0x66) << at;  // green
        ASSERT_EQ(bytes[at + 2], 0x33) << at;  // red
    }
}

// The red, green and blue of the screenshot's pixel (x, y), y from the top.
struct Pixel {
    int r, g, b;
};
Pixel PixelAt(const Screenshot& shot, int x, int y) { return {shot.At(x, y, 0), shot.At(x, y, 1), shot.At(x, y, 2)}; }

// The shipped crate sample: the clear colour around the crate; its right side faces away
// from the sun and shows the wood lit by the ambient light alone, 0.35 x (0.75, 0.5, 0.25);
// its left side is lit by the sun too; its top is the grey trim.
TEST_F(RunnerWindowTest, TheCrateSampleShowsItsMeshLitPerMaterial)
{
    const std::string shot = (directory / "crate.bmp").string();
    std::string output;
    ASSERT_EQ(RunVek("--window 160x120 --screenshot " + shot + " --frame-time 0.02 --frames 3 -C " VEK_CONTENT_DIR
                  "/samples crate.vek",
                  output),
              0)
        << output;
    EXPECT_NE(output.find("\t12 faces, 8 verts, radius: 1.7 (extents: 1.00 1.00 1.00)"), std::string::npos) << output;
    const Screenshot picture = ReadScreenshot(shot);
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 120);
    auto near = [](Pixel p, Pixel expected) {
        return std::abs(p.r - expected.r) <= 1 && std::abs(p.g - expected.g) <= 1 && std::abs(p.b - expected.b) <= 1;
    };
    const Pixel clear{41, 51, 97};
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{159, 0}, std::pair{0, 119}, std::pair{159, 119}})
        EXPECT_TRUE(near(PixelAt(picture, x, y), clear)) << x << " " << y;
    EXPECT_TRUE(near(PixelAt(picture, 90, 70), Pixel{67, 45, 22}));
    const Pixel sunlit = PixelAt(picture, 70, 70);
    EXPECT_GT(sunlit.r, 67 + 20);
    EXPECT_GT(sunlit.r, sunlit.g);
    EXPECT_GT(sunlit.g, sunlit.b);
    const Pixel top = PixelAt(picture, 80, 40);
    EXPECT_LE(std::abs(top.r - top.b), 10);
    EXPECT_LE(std::abs(top.g - top.b), 10);
}

// The interface sample loads the font pair it ships: run from a working directory of its
// own, it leaves nothing there, and the text renderer and the console load the pair.
TEST_F(RunnerWindowTest, TheInterfaceSampleWritesNoFontIntoTheWorkingDirectory)
{
    const std::filesystem::path working = directory / "working";
    std::filesystem::create_directories(working);
    std::string output;
    EXPECT_EQ(RunVek("--window 64x48 --frame-time 0.02 --frames 3 -C " VEK_CONTENT_DIR "/samples interface.vek", output,
                     {}, working),
              0)
        << output;
    EXPECT_EQ(output.find("*** ERROR"), std::string::npos) << output;
    EXPECT_NE(output.find("Loading font 'fonts/DejaVu Sans'"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::is_empty(working)) << std::filesystem::directory_iterator(working)->path();
}

// The showcase puts every part of the engine to work at once; through OpenGL it runs without
// an error line (its golden picture through the software renderer is an end-to-end test).
TEST_F(RunnerWindowTest, TheShowcaseRunsThroughOpenGLWithoutAnError)
{
    const std::string shot = (directory / "showcase.bmp").string();
    std::string output;
    EXPECT_EQ(RunVek("--window 320x240 --screenshot " + shot + " --frame-time 0.05 --frames 20 -C " VEK_CONTENT_DIR
                     "/samples showcase.vek",
                     output, "ALSOFT_DRIVERS=null"),
              0)
        << output;
    EXPECT_EQ(output.find("*** ERROR"), std::string::npos) << output;
    EXPECT_EQ(ReadScreenshot(shot).width, 320);
}

TEST_F(RunnerWindowTest, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    const std::string script = Write("empty.vek", "Engine()\n{\n}\n");
    std::string output;
    EXPECT_EQ(RunVek("--window 8x8 --screenshot " + (directory / "missing" / "shot.bmp").string() + " " + script, output),
              1);
    EXPECT_NE(output.find("vek: screenshot: cannot write"), std::string::npos) << output;
}

} // namespace
