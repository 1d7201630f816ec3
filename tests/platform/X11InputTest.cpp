// The INPUT component with its X11 reader on the real WINDOW component over a host window
// of a private Xvfb; keys, buttons and pointer motion come from XTest.

#include "XTestDisplay.h"

#include "core/Error.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "platform/InputManager.h"
#include "platform/X11InputReader.h"
#include "script/CommandTree.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Xlib's window type would meet the engine's Window component: here it is XlibWindow.
#define Window XlibWindow
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Window

namespace {

// Records every input event it receives as "id/state" in arrival order, so tests can compare whole
// sequences. Motion offsets are summed separately, because one move may arrive split over several
// events.
class Listener final : public BaseClass {
public:
    const char* ClassName() const override { return "Listener"; }
    void ProcessInput(InputData* input) override
    {
        heard.push_back(std::to_string(input->id) + "/" + std::to_string(input->state));
        // Only motion events carry offsets to sum; every other event stops here once it has been
        // recorded.
        if (input->id != INPUT_MOUSE_MOTION) return;
        motionX += input->motion.x;
        motionY += input->motion.y;
    }
    std::vector<std::string> heard;
    float motionX = 0.0f;
    float motionY = 0.0f;
};

class X11InputTest : public XDisplayTest {
protected:
    // The order matters. The log callback goes in before any component exists, so their messages
    // reach s_log. The host window gets the keyboard focus before the components are made, so
    // XTest keys land on it. WINDOW is created over that window before INPUT, which depends on it.
    void SetUp() override
    {
        XDisplayTest::SetUp();
        if (IsSkipped()) return;
        if (!display().HasXTest()) GTEST_SKIP() << "no XTest";
        s_log.clear();
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback([](const char* text) { s_log += text; });
        hostWindow = display().CreateTopLevel(64, 48);
        otherWindow = display().CreateTopLevel(32, 32);
        display().Focus(hostWindow);
        ASSERT_NE(engine->CreateComponent(WINDOW, reinterpret_cast<void*>(static_cast<std::uintptr_t>(hostWindow))),
                  nullptr);
        input = static_cast<InputManager*>(engine->CreateComponent(INPUT, nullptr));
        ASSERT_NE(input, nullptr);
        input->SetReceiver(&listener);
    }

    void TearDown() override
    {
        // A null engine means SetUp skipped before creating it, so there is nothing to tear down.
        // The engine goes first, so its components let go of the X windows before those are
        // destroyed.
        if (engine == nullptr) return;
        VekEngine::DeleteInstance();
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        display().Destroy(otherWindow);
        display().Destroy(hostWindow);
    }

    // Runs frames for about the given time, letting the server's events arrive.
    void Frames(int milliseconds)
    {
        // The do-while runs at least one frame even for zero milliseconds. Each frame advances
        // 0.01 s and sleeps 10 ms, so Frames(100) is about ten frames.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            engine->Update(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
    }

    ERROR_CODE Run(const std::string& commands)
    {
        // The commands are wrapped in one This(){} block so the parser receives a complete tree.
        // The parse check is an EXPECT because ASSERT cannot be used in a function that returns a
        // value, so a failed parse still goes on to execution.
        const std::string text = "This(){" + commands + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(text.c_str(), static_cast<int>(text.size())), ERROR_NONE);
        return input->ExecuteCommandTree(&script);
    }

    static int Count(const std::string& text)
    {
        int count = 0;
        // Searching again from at + 1 counts overlapping matches, so "aa" in "aaa" counts 2. An
        // empty log gives 0.
        for (std::size_t at = s_log.find(text); at != std::string::npos; at = s_log.find(text, at + 1)) ++count;
        return count;
    }

    VekEngine* engine = nullptr;
    InputManager* input = nullptr;
    Listener listener;
    unsigned long hostWindow = 0;
    unsigned long otherWindow = 0;
    // Static, so the capture-free log callback in SetUp can append to it. It is cleared at every
    // SetUp.
    static inline std::string s_log;
};

} // namespace

TEST_F(X11InputTest, HeldKeyRunsItsScriptOnceAndReleasesOnce)
{
    ASSERT_EQ(Run("BindInputToScript(IK_A, \"Engine(){}\");"), ERROR_NONE);
    display().FakeKey(XK_a, true);
    // Held for 1.2 s, past the repeat delay, the key must still give one script run and exactly
    // one pair of listener entries, so no repeat may reach either.
    Frames(1200);  // past the server's auto-repeat delay
    display().FakeKey(XK_a, false);
    Frames(100);
    EXPECT_EQ(Count("Executing script: 'Engine(){}'...\n"), 1) << s_log;
    const std::vector<std::string> expected = {"13/128", "13/0"};
    EXPECT_EQ(listener.heard, expected);
}

TEST_F(X11InputTest, KeypadKeysReportTheSameIdentifierWhateverNumLock)
{
    // Each pass presses KP_Home and then presses and releases Num_Lock. The second KP_Home is
    // therefore pressed with NumLock in the opposite state to the first, yet the expected list
    // repeats the same four entries.
    for (int numLock = 0; numLock < 2; ++numLock) {
        display().FakeKey(XK_KP_Home, true);
        display().FakeKey(XK_KP_Home, false);
        display().FakeKey(XK_Num_Lock, true);
        display().FakeKey(XK_Num_Lock, false);
    }
    Frames(100);
    const std::vector<std::string> expected = {"101/128", "101/0", "99/128", "99/0",
                                               "101/128", "101/0", "99/128", "99/0"};
    EXPECT_EQ(listener.heard, expected);
}

TEST_F(X11InputTest, FocusMovingAwayReleasesHeldKeysAndLosesTheKeyboardOnce)
{
    display().FakeKey(XK_Up, true);
    Frames(100);
    // Moving the focus while Up is held must produce its release plus one more entry, and log the
    // keyboard loss exactly once. The later XTest release goes to the other window and adds
    // nothing.
    display().Focus(otherWindow);
    Frames(200);
    display().FakeKey(XK_Up, false);  // goes to the other window
    Frames(100);
    const std::vector<std::string> expected = {"64/128", "64/0", "0/0"};
    EXPECT_EQ(listener.heard, expected);
    EXPECT_EQ(Count("Lost the keyboard input device.\n"), 1);

    // Once the focus is back, keys are heard again, with no further loss entry.
    display().Focus(hostWindow);
    Frames(50);
    display().FakeKey(XK_Up, true);
    display().FakeKey(XK_Up, false);
    Frames(100);
    const std::vector<std::string> again = {"64/128", "64/0", "0/0", "64/128", "64/0"};
    EXPECT_EQ(listener.heard, again);
}

TEST_F(X11InputTest, ReleaseMouseAndFocusLossFreeThePointer)
{
    // PointerIsFree tries a grab from the test's own connection, so false means the engine holds
    // the pointer.
    ASSERT_EQ(Run("AcquireMouse();"), ERROR_NONE);
    Frames(50);
    EXPECT_FALSE(display().PointerIsFree());
    ASSERT_EQ(Run("ReleaseMouse();"), ERROR_NONE);
    EXPECT_TRUE(display().PointerIsFree());

    ASSERT_EQ(Run("AcquireMouse();"), ERROR_NONE);
    EXPECT_FALSE(display().PointerIsFree());
    // Losing the focus must drop the grab and log once. Regaining it takes the pointer back
    // without a new AcquireMouse, and removing INPUT frees it for good.
    display().Focus(otherWindow);
    Frames(100);
    EXPECT_TRUE(display().PointerIsFree());
    EXPECT_EQ(Count("Lost the mouse input device.\n"), 1);
    display().Focus(hostWindow);
    Frames(100);
    EXPECT_FALSE(display().PointerIsFree());  // back in the foreground: captured again
    engine->RemoveComponent(INPUT);
    EXPECT_TRUE(display().PointerIsFree());
}

TEST_F(X11InputTest, CapturedMouseReportsButtonsAndRelativeMotion)
{
    // XSync sends the fake events to the server before the frames run. Without capture, the
    // buttons reach no listener.
    XTestFakeButtonEvent(display().Host(), 1, True, CurrentTime);  // not captured: nothing
    XTestFakeButtonEvent(display().Host(), 1, False, CurrentTime);
    XSync(display().Host(), False);
    Frames(50);
    EXPECT_TRUE(listener.heard.empty());

    ASSERT_EQ(Run("AcquireMouse();"), ERROR_NONE);
    Frames(50);
    XTestFakeRelativeMotionEvent(display().Host(), 7, 0, CurrentTime);
    XTestFakeButtonEvent(display().Host(), 3, True, CurrentTime);
    XTestFakeButtonEvent(display().Host(), 3, False, CurrentTime);
    XSync(display().Host(), False);
    Frames(100);
    const std::vector<std::string> buttons = {"6/128", "6/0"};
    std::vector<std::string> heardButtons;
    // rfind(prefix, 0) == 0 is a prefix test. Entries with id 1 are left out, so only the button
    // pair is compared, however the motion was split.
    for (const std::string& event : listener.heard) {
        if (event.rfind("1/", 0) != 0) heardButtons.push_back(event);
    }
    EXPECT_EQ(heardButtons, buttons);
    EXPECT_GT(listener.motionX, 0.0f);
}

// The pointer grab and the raw motion selected on the root must not both report a move.
TEST_F(X11InputTest, EachRelativeMoveIsCountedOnce)
{
    ASSERT_EQ(Run("AcquireMouse();"), ERROR_NONE);
    Frames(50);
    ASSERT_FALSE(display().PointerIsFree());
    // Moves of (100, 0) and (0, -30) must sum exactly. If both the grab and the raw motion
    // reported them, the sums would be 200 and -60.
    XTestFakeRelativeMotionEvent(display().Host(), 100, 0, CurrentTime);
    XTestFakeRelativeMotionEvent(display().Host(), 0, -30, CurrentTime);
    XSync(display().Host(), False);
    Frames(100);
    EXPECT_EQ(listener.motionX, 100.0f);
    EXPECT_EQ(listener.motionY, -30.0f);
}

TEST_F(X11InputTest, RemovingTheWindowShutsInputDown)
{
    // Removing WINDOW must take INPUT down with it and log the shutdown exactly once.
    engine->RemoveComponent(WINDOW);
    EXPECT_EQ(VekEngine::GetComponent(INPUT), nullptr);
    EXPECT_EQ(Count("(InputManager must be shut down)\n"), 1);
}
