// The vek runner with --window on a private Xvfb, its keys played with XTest: scripts bound
// with BindInputToScript run once per press, focus loss is reported, ReleaseMouse frees
// the pointer.

#include "XTestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

class RunnerInputTest : public XDisplayTest {
protected:
    void SetUp() override
    {
        XDisplayTest::SetUp();
        if (IsSkipped()) return;
        if (!display().HasXTest()) GTEST_SKIP() << "no XTest";
        directory = std::filesystem::temp_directory_path() / ("vek_input_" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override
    {
        if (runner.joinable()) runner.join();
        std::filesystem::remove_all(directory);
    }

    // Starts the runner on script text; its output is collected until it ends.
    void Start(const char* script)
    {
        const std::filesystem::path path = directory / "keys.vek";
        std::ofstream(path) << script;
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(VEK_RUNNER_PATH) +
                                    " --window 40x30 --log-level LOG_MEDIUM --until-exit --frames 3000 " +
                                    path.string() + " 2>&1";
        runner = std::thread([this, command] {
            FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) return;
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
            const int status = pclose(pipe);
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        });
    }

    // The runner's window, once mapped.
    unsigned long FindRunnerWindow()
    {
        Display* host = display().Host();
        for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(host, DefaultRootWindow(host), &root, &parent, &children, &count);
            unsigned long found = 0;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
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

    static void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    // Waits until the pointer is free (or not), at most a few seconds.
    bool PointerBecomes(bool free)
    {
        for (const auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end; Wait(20)) {
            if (display().PointerIsFree() == free) return true;
        }
        return false;
    }

    static int Count(const std::string& text, const std::string& what)
    {
        int count = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    std::filesystem::path directory;
    std::thread runner;
    std::string output;
    int exitCode = -1;
};

TEST_F(RunnerInputTest, KeysRunTheirScriptsOnceAndFocusLossIsReported)
{
    Start("Engine()\n{\n    CreateComponent(INPUT)\n    {\n"
          "        BindInputToScript(IK_A, \"Engine(){ SetLogLevel(LOG_MEDIUM); }\");\n"
          "        BindInputToScript(IK_M, \"Engine(){ GetComponent(INPUT){ AcquireMouse(); } }\");\n"
          "        BindInputToScript(IK_R, \"Engine(){ GetComponent(INPUT){ ReleaseMouse(); } }\");\n"
          "        BindInputToScript(IK_Q, \"Engine(){ exit(); }\");\n"
          "    }\n}\n");
    const unsigned long window = FindRunnerWindow();
    ASSERT_NE(window, 0u);
    Wait(200);
    display().Focus(window);
    Wait(100);

    display().FakeKey(XK_a, true);
    Wait(1200);  // held past the server's auto-repeat delay
    display().FakeKey(XK_a, false);
    Wait(100);

    display().FakeKey(XK_m, true);
    display().FakeKey(XK_m, false);
    EXPECT_TRUE(PointerBecomes(false));
    display().FakeKey(XK_r, true);
    display().FakeKey(XK_r, false);
    EXPECT_TRUE(PointerBecomes(true));

    const unsigned long other = display().CreateTopLevel(16, 16);
    display().Focus(other);
    Wait(300);
    display().Focus(window);
    Wait(300);
    display().FakeKey(XK_q, true);
    display().FakeKey(XK_q, false);
    runner.join();
    display().Destroy(other);

    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(Count(output, "Executing script: 'Engine(){ SetLogLevel(LOG_MEDIUM); }'"), 1) << output;
    EXPECT_EQ(Count(output, "Executing script: 'Engine(){ exit(); }'"), 1) << output;
    EXPECT_EQ(Count(output, "Lost the keyboard input device."), 1) << output;
}

} // namespace
