// The vek runner with --window and --screenshot on a private Xvfb.

#include "XTestDisplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class RunnerWindowTest : public XDisplayTest {
protected:
    void SetUp() override
    {
        XDisplayTest::SetUp();
        directory = std::filesystem::temp_directory_path() / ("vek_window_" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string Write(const char* name, const char* text)
    {
        const std::filesystem::path path = directory / name;
        std::ofstream(path) << text;
        return path.string();
    }

    // Runs the runner with arguments; returns its exit status, output in output. The runner
    // unloads the engine and with it Mesa's driver, whose globals still point at the driver's
    // allocations: leak detection would blame those on the runner, so it is off for the
    // child (the engine's own code is leak-checked in this process, where the driver stays).
    int Run(const std::string& arguments, std::string& output)
    {
        const std::string command =
            "ASAN_OPTIONS=detect_leaks=0 " + std::string(VEK_RUNNER_PATH) + " " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path directory;
};

std::uint32_t ReadU32(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST_F(RunnerWindowTest, RendersAScriptAndSavesWhatTheWindowShows)
{
    const std::string script = Write("clear.vek", "Engine()\n{\n    CreateComponent(RENDERER, OPENGL)\n    {\n"
                                                  "        SetClearColor(COLOR(0.2, 0.4, 0.6))\n    }\n}\n");
    const std::string shot = (directory / "shot.bmp").string();
    std::string output;
    ASSERT_EQ(Run("--window 40x30 --screenshot " + shot + " --frame-time 0.02 --frames 3 " + script, output), 0)
        << output;
    EXPECT_NE(output.find("Added component X11 window."), std::string::npos) << output;

    std::ifstream file(shot, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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
Pixel PixelAt(const std::vector<unsigned char>& bytes, std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t width = ReadU32(bytes, 18);
    const std::uint32_t height = ReadU32(bytes, 22);
    const std::size_t rowSize = (width * 3 + 3) / 4 * 4;
    const std::size_t at = 54 + (height - 1 - y) * rowSize + x * 3;
    return {bytes[at + 2], bytes[at + 1], bytes[at]};
}

// The shipped crate sample: the clear colour around the crate; its right side faces away
// from the sun and shows the wood lit by the ambient light alone, 0.35 x (0.75, 0.5, 0.25);
// its left side is lit by the sun too; its top is the grey trim.
TEST_F(RunnerWindowTest, TheCrateSampleShowsItsMeshLitPerMaterial)
{
    const std::string shot = (directory / "crate.bmp").string();
    std::string output;
    ASSERT_EQ(Run("--window 160x120 --screenshot " + shot + " --frame-time 0.02 --frames 3 -C " VEK_CONTENT_DIR
                  "/samples crate.vek",
                  output),
              0)
        << output;
    EXPECT_NE(output.find("\t12 faces, 8 verts, radius: 1.7 (extents: 1.00 1.00 1.00)"), std::string::npos) << output;
    std::ifstream file(shot, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 54u + 160 * 3 * 120);
    auto near = [](Pixel p, Pixel expected) {
        return std::abs(p.r - expected.r) <= 1 && std::abs(p.g - expected.g) <= 1 && std::abs(p.b - expected.b) <= 1;
    };
    const Pixel clear{41, 51, 97};
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{159u, 0u}, std::pair{0u, 119u}, std::pair{159u, 119u}})
        EXPECT_TRUE(near(PixelAt(bytes, x, y), clear)) << x << " " << y;
    EXPECT_TRUE(near(PixelAt(bytes, 90, 70), Pixel{67, 45, 22}));
    const Pixel sunlit = PixelAt(bytes, 70, 70);
    EXPECT_GT(sunlit.r, 67 + 20);
    EXPECT_GT(sunlit.r, sunlit.g);
    EXPECT_GT(sunlit.g, sunlit.b);
    const Pixel top = PixelAt(bytes, 80, 40);
    EXPECT_LE(std::abs(top.r - top.b), 10);
    EXPECT_LE(std::abs(top.g - top.b), 10);
}

TEST_F(RunnerWindowTest, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    const std::string script = Write("empty.vek", "Engine()\n{\n}\n");
    std::string output;
    EXPECT_EQ(Run("--window 8x8 --screenshot " + (directory / "missing" / "shot.bmp").string() + " " + script, output),
              1);
    EXPECT_NE(output.find("vek: screenshot: cannot write"), std::string::npos) << output;
}

} // namespace
