#pragma once

// The vek runner driven as a user would, in a window on the private Xvfb of XDisplayTest:
// run to its end or started in the background, its window found by its title, and the
// screenshot it saves read back.

#include "XTestDisplay.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Runs `vek arguments` through the shell with environment ("NAME=value ...") before it,
// in workingDirectory when one is given; returns its exit status (-1 when it did not exit)
// and its standard output and error in output. In a sanitizer build the runner is
// leak-checked at its exit like any program.
int RunVek(const std::string& arguments, std::string& output, const std::string& environment = {},
           const std::filesystem::path& workingDirectory = {});

// The runner in the background, its output collected until it ends.
class BackgroundVek {
public:
    BackgroundVek() = default;
    ~BackgroundVek() { Join(); }
    BackgroundVek(const BackgroundVek&) = delete;
    BackgroundVek& operator=(const BackgroundVek&) = delete;

    void Start(const std::string& arguments);
    // Waits for the run to end.
    void Join();
    int ExitCode() const { return m_exitCode; }
    const std::string& Output() const { return m_output; }

private:
    std::thread m_thread;
    std::string m_output;
    int m_exitCode = -1;
};

// The top-level window titled "vek" once it is mapped, waiting up to 20 seconds; 0 when none.
XWindow FindRunnerWindow(XTestDisplay& display);

// The runner's 24-bit screenshot, rows top first, red, green and blue. Empty (0 x 0) unless
// the file is a 24-bit BMP of exactly the size its header gives.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    int At(int x, int y, int channel) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + channel]; }
};
Screenshot ReadScreenshot(const std::string& path);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
// The little-endian 32-bit word at offset at.
std::uint32_t ReadU32(const std::vector<unsigned char>& bytes, std::size_t at);

// A runner test: the shared display, a fresh directory of its own for scripts and
// screenshots, and a background runner, joined before the directory goes after the test.
class RunnerTest : public XDisplayTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path directory;
    BackgroundVek background;
};
