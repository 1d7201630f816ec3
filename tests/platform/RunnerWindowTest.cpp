// The vek runner with --window and --screenshot on a private Xvfb.

#include "XTestDisplay.h"

#include <gtest/gtest.h>

#include <cstdint>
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

TEST_F(RunnerWindowTest, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    const std::string script = Write("empty.vek", "Engine()\n{\n}\n");
    std::string output;
    EXPECT_EQ(Run("--window 8x8 --screenshot " + (directory / "missing" / "shot.bmp").string() + " " + script, output),
              1);
    EXPECT_NE(output.find("vek: screenshot: cannot write"), std::string::npos) << output;
}

} // namespace
