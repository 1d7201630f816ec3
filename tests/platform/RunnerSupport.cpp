/*
 * Runs the vek runner as a shell command through popen, either waiting for it or on a worker
 * thread that BackgroundVek owns, and collects its merged standard output and error.
 * FindRunnerWindow polls the display's root for a child titled "vek". ReadScreenshot turns the
 * runner's bottom-up BGR BMP into top-first RGB rows. RunnerTest gives each test a fresh temporary
 * directory in SetUp and, in TearDown, joins the background runner before deleting it, so the
 * directory goes only after the run has ended.
 */
#include "RunnerSupport.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

// Xlib's window type would meet the engine's Window component: here it is XlibWindow.
#define Window XlibWindow
#include <X11/Xlib.h>
#undef Window

namespace {

// The environment assignments stand before the runner, so the shell applies them to that one
// command; 2>&1 sends errors through the same pipe. The directory is single-quoted so a path with
// spaces survives.
std::string VekCommand(const std::string& arguments, const std::string& environment,
                       const std::filesystem::path& workingDirectory)
{
    std::string command;
    if (!workingDirectory.empty()) command = "cd '" + workingDirectory.string() + "' && ";
    if (!environment.empty()) command += environment + " ";
    return command + VEK_RUNNER_PATH + " " + arguments + " 2>&1";
}

int RunCommand(const std::string& command, std::string& output)
{
    // Output is appended to whatever the caller's string already held; a failed popen returns -1
    // with nothing read.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose waits for the child; only a normal exit yields its code, and a death by signal gives
    // -1.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int RunVek(const std::string& arguments, std::string& output, const std::string& environment,
           const std::filesystem::path& workingDirectory)
{
    return RunCommand(VekCommand(arguments, environment, workingDirectory), output);
}

void BackgroundVek::Start(const std::string& arguments)
{
    // Joining first means one object runs at most one child at a time, and the old thread cannot
    // write into the fields reset below.
    Join();
    m_output.clear();
    m_exitCode = -1;
    const std::string command = VekCommand(arguments, {}, {});
    // The thread captures the command by value and writes m_output and m_exitCode itself, so
    // Output() and ExitCode() are read only after Join().
    m_thread = std::thread([this, command] { m_exitCode = RunCommand(command, m_output); });
}

void BackgroundVek::Join()
{
    if (m_thread.joinable()) m_thread.join();
}

XWindow FindRunnerWindow(XTestDisplay& display)
{
    Display* host = display.Host();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        XlibWindow root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // Only direct children of the root are searched, each pass asking the server afresh.
        XQueryTree(host, DefaultRootWindow(host), &root, &parent, &children, &count);
        XWindow found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            // XFetchName returns nonzero only when a name is set; the name and the children array
            // are freed on every pass.
            if (XFetchName(host, children[i], &name) != 0 && name != nullptr) {
                if (std::string(name) == "vek") found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        if (found != 0) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t ReadU32(const std::vector<unsigned char>& bytes, std::size_t at)
{
    // The top byte is widened before its shift, as the bytes promote to int. Example: 0x28 0x00
    // 0x00 0x00 gives 40.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

Screenshot ReadScreenshot(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    // 54 bytes cover the BMP file and info headers; offset 28 holds the bits per pixel. Any
    // failure returns the empty 0 x 0 picture.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 24 || bytes[29] != 0) return {};
    const std::uint32_t width = ReadU32(bytes, 18);
    const std::uint32_t height = ReadU32(bytes, 22);
    if (width == 0 || height == 0 || width > 4096 || height > 4096) return {};
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, stored as 16.
    const std::size_t rowSize = (std::size_t{width} * 3 + 3) / 4 * 4;
    if (bytes.size() != 54 + rowSize * height) return {};
    Screenshot picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgb.reserve(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t row = 54 + (height - 1 - y) * rowSize;  // stored bottom-up
        for (std::uint32_t x = 0; x < width; ++x)
            for (int channel = 2; channel >= 0; --channel) picture.rgb.push_back(bytes[row + x * 3 + channel]);
    }
    return picture;
}

void RunnerTest::SetUp()
{
    XDisplayTest::SetUp();
    // A skipped test gets no directory, and TearDown sees it through the empty path.
    if (IsSkipped()) return;
    const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    directory = std::filesystem::temp_directory_path() / ("vek_" + suite + "_" + std::to_string(::getpid()));
    // The name depends only on the suite and the process, so this clears what an earlier test of
    // the suite left.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
}

void RunnerTest::TearDown()
{
    // Removal errors are ignored so that cleanup cannot fail the test.
    background.Join();
    if (directory.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}
