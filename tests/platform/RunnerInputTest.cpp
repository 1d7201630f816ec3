// The vek runner with --window on a private Xvfb, its keys played with XTest: scripts bound
// with BindInputToScript run once per press, focus loss is reported, ReleaseMouse frees
// the pointer.

#include "RunnerSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

class RunnerInputTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        if (IsSkipped()) return;
        if (!display().HasXTest()) GTEST_SKIP() << "no XTest";
    }

    // Starts the runner on script text; its output is collected until it ends.
    void Start(const char* script)
    {
        const std::filesystem::path path = directory / "keys.vek";
        std::ofstream(path) << script;
        background.Start("--window 40x30 --log-level LOG_MEDIUM --until-exit --frames 3000 " + path.string());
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
};

TEST_F(RunnerInputTest, KeysRunTheirScriptsOnceAndFocusLossIsReported)
{
    Start("Engine()\n{\n    CreateComponent(INPUT)\n    {\n"
          "        BindInputToScript(IK_A, \"Engine(){ SetLogLevel(LOG_MEDIUM); }\");\n"
          "        BindInputToScript(IK_M, \"Engine(){ GetComponent(INPUT){ AcquireMouse(); } }\");\n"
          "        BindInputToScript(IK_R, \"Engine(){ GetComponent(INPUT){ ReleaseMouse(); } }\");\n"
          "        BindInputToScript(IK_Q, \"Engine(){ exit(); }\");\n"
          "    }\n}\n");
    const unsigned long window = FindRunnerWindow(display());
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
    background.Join();
    display().Destroy(other);

    const std::string& output = background.Output();
    EXPECT_EQ(background.ExitCode(), 0) << output;
    EXPECT_EQ(Count(output, "Executing script: 'Engine(){ SetLogLevel(LOG_MEDIUM); }'"), 1) << output;
    EXPECT_EQ(Count(output, "Executing script: 'Engine(){ exit(); }'"), 1) << output;
    EXPECT_EQ(Count(output, "Lost the keyboard input device."), 1) << output;
}

} // namespace
