/*
 * Drives the input manager inside a real engine instance, with a scripted reader in place of a
 * device. It checks script bindings, the event receiver, mouse capture and the manager's behaviour
 * when components are removed around it. SetUp installs ScriptedInputReader's factory before the
 * window and input components are created, and sends engine log lines into the shared Log vector.
 * Run wraps commands in a This(){...} script and executes it on the manager. Frame queues one
 * frame of events on the reader and then runs one engine update. A binding firing is counted
 * through the line the engine logs for each script it executes.
 */
#include "ScriptedInputReader.h"

#include "core/Error.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "platform/InputManager.h"
#include "platform/Window.h"
#include "script/CommandTree.h"
#include "script/InputIdentifier.h"
#include "world/Object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A function-local static, so the capture-free log callback can reach it. SetUp clears it for each
// test.
std::vector<std::string>& Log()
{
    static std::vector<std::string> lines;
    return lines;
}

// Counts log lines equal to text, trailing newline included. The result is 0 when no line matches.
int CountLines(const std::string& text)
{
    int count = 0;
    for (const std::string& line : Log()) count += line == text ? 1 : 0;
    return count;
}

// A window without a window system that records the cursor states applied.
class TestWindow final : public Window {
public:
    // Fixed at 320 x 200. Fullscreen calls do nothing, and entering fullscreen reports 0.
    TestWindow() : Window(320, 200) {}
    const char* ClassName() const override { return "Test window"; }
    void* NativeHandle() const override { return nullptr; }
    int EnterFullscreen(std::uint32_t, std::uint32_t) override { return 0; }
    void LeaveFullscreen(std::uint32_t, std::uint32_t) override {}
    // Keeps the last cursor state the engine applied. It stays 1 until something hides the cursor.
    void ApplyCursorState(int show) override { shown = show; }
    int shown = 1;
};

// Records every event it is handed, as "id/state".
class Listener final : public BaseClass {
public:
    const char* ClassName() const override { return "Listener"; }
    // Keeps events in arrival order, so that tests compare whole sequences.
    void ProcessInput(InputData* input) override
    {
        heard.push_back(std::to_string(input->id) + "/" + std::to_string(input->state));
    }
    std::vector<std::string> heard;
};

class InputManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        // Reset and the factory must be in place before CreateComponent(INPUT) below, because a
        // manager created after SetReaderFactory builds its reader from that factory.
        ScriptedInputReader::Reset();
        InputManager::SetReaderFactory(&ScriptedInputReader::Create);
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        // Each test gets a fresh engine, which TearDown deletes.
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback([](const char* text) { Log().emplace_back(text); });
        // Replacing the window factory means no window system is needed. The input component is
        // then created against this TestWindow.
        engine->SetComponentFactory(WINDOW, [](void*) -> EngineComponent* { return new TestWindow(); });
        window = static_cast<TestWindow*>(engine->CreateComponent(WINDOW, nullptr));
        input = static_cast<InputManager*>(engine->CreateComponent(INPUT, nullptr));
        ASSERT_NE(input, nullptr);
        // Drops the component-creation lines, so counts in the tests start from zero.
        Log().clear();
    }

    void TearDown() override
    {
        VekEngine::DeleteInstance();
        // Undoes the reader factory and the log level that SetUp changed.
        InputManager::SetReaderFactory(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
    }

    ERROR_CODE Run(const std::string& commands)
    {
        // For example, Run("UnbindInput(IK_F1);") executes This(){UnbindInput(IK_F1);}. A parse
        // failure is flagged, but the tree is still executed.
        const std::string text = "This(){" + commands + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(text.c_str(), static_cast<int>(text.size())), ERROR_NONE);
        return input->ExecuteCommandTree(&script);
    }

    // Queues one frame of events and runs the engine's update once.
    void Frame(std::vector<InputData> events)
    {
        ScriptedInputReader::frames.push_back(std::move(events));
        engine->Update(0.01f);
    }

    static int ScriptRuns(const char* text)
    {
        // The count is the number of times a binding with this script text fired.
        return CountLines(std::string("Executing script: '") + text + "'...\n");
    }

    VekEngine* engine = nullptr;
    TestWindow* window = nullptr;
    InputManager* input = nullptr;
};

// Resolved once from the same names the scripts use, so tests compare against the ids the manager
// stores.
const int kF1 = ParseInputIdentifier("IK_F1");
const int kUp = ParseInputIdentifier("IK_UP");

} // namespace

TEST_F(InputManagerTest, BoundScriptRunsOncePerPressNotOnRelease)
{
    ASSERT_EQ(Run("BindInputToScript(IK_F1, \"Engine(){}\");"), ERROR_NONE);
    EXPECT_STREQ(input->BoundScript(kF1), "Engine(){}");
    EXPECT_EQ(ScriptedInputReader::initialised, 1);
    // A press and a release in one frame fire the script once. Empty frames and releases fire
    // nothing.
    Frame({Press(kF1), Release(kF1)});
    Frame({});  // held elsewhere: nothing more
    Frame({Release(kF1)});
    EXPECT_EQ(ScriptRuns("Engine(){}"), 1);
    // A later press fires the script again.
    Frame({Press(kF1)});
    EXPECT_EQ(ScriptRuns("Engine(){}"), 2);

    // Once unbound, a press fires nothing and the slot reads null.
    ASSERT_EQ(Run("UnbindInput(IK_F1);"), ERROR_NONE);
    Frame({Press(kF1)});
    EXPECT_EQ(ScriptRuns("Engine(){}"), 2);
    EXPECT_EQ(input->BoundScript(kF1), nullptr);
}

TEST_F(InputManagerTest, UnknownIdentifiersAreReportedAndBindNothing)
{
    // Each name must log exactly one unknown-identifier error per command, while the command
    // itself still returns ERROR_NONE.
    for (const char* name : {"IK_F16", "IK_a", "IK_ESCAPE"}) {
        Log().clear();
        EXPECT_EQ(Run(std::string("BindInputToScript(") + name + ", \"Engine(){}\");"), ERROR_NONE);
        EXPECT_EQ(CountLines(std::string("*** ERROR:  unknown input identifier '") + name + "'\n"), 1) << name;
        Log().clear();
        Run(std::string("UnbindInput(") + name + ");");
        EXPECT_EQ(CountLines(std::string("*** ERROR:  unknown input identifier '") + name + "'\n"), 1) << name;
    }
    // Every slot across the identifier range stays null, so none of the failed binds left anything
    // behind.
    for (int id = 0; id < INPUT_IDENTIFIER_COUNT; ++id) EXPECT_EQ(input->BoundScript(id), nullptr);
}

TEST_F(InputManagerTest, ReceiverHearsEveryEventUntilItGoes)
{
    auto* listener = new Listener();
    ASSERT_EQ(Run("BindInputToScript(IK_UP, \"Engine(){}\");"), ERROR_NONE);
    input->SetReceiver(listener);
    // The receiver hears every event of the frame, including the device-lost event (0/0) and the
    // mouse motion (1/0). The binding still fires for the press.
    Frame({Press(kUp), Release(kUp), DeviceLost(), InputData{INPUT_MOUSE_MOTION, VECTOR3(3.0f, 4.0f, 0.0f), 0}});
    const std::vector<std::string> expected = {"64/128", "64/0", "0/0", "1/0"};
    EXPECT_EQ(listener->heard, expected);
    EXPECT_EQ(ScriptRuns("Engine(){}"), 1);

    delete listener;  // the safe reference clears
    EXPECT_EQ(input->Receiver(), nullptr);
    // The press reaches the binding through the same frame path, now with no receiver set.
    Frame({Press(kUp)});
    EXPECT_EQ(ScriptRuns("Engine(){}"), 2);  // without a receiver bindings still run
}

TEST_F(InputManagerTest, BaseClassTakeInputControlMakesTheObjectTheReceiver)
{
    // The listener lives on the stack, so the receiver is reset below before the listener is
    // destroyed.
    Listener listener;
    CommandTree script;
    const char* text = "This(){ TakeInputControl(); }";
    ASSERT_EQ(script.Parse(text, static_cast<int>(std::strlen(text))), ERROR_NONE);
    // TakeInputControl runs on the object rather than the manager, yet the manager's receiver
    // becomes that object.
    EXPECT_EQ(listener.ExecuteCommandTree(&script), ERROR_NONE);
    EXPECT_EQ(input->Receiver(), &listener);
    Frame({Press(kF1)});
    ASSERT_EQ(listener.heard.size(), 1u);
    input->SetReceiver(nullptr);
}

TEST_F(InputManagerTest, MouseCaptureHidesTheCursorAndToggleReturns)
{
    // After two acquires the cursor is hidden, both in TestWindow's record and in the window's own
    // state, and the reader reports the mouse as captured.
    ASSERT_EQ(Run("AcquireMouse(); AcquireMouse();"), ERROR_NONE);
    EXPECT_EQ(window->shown, 0);
    EXPECT_EQ(window->CursorVisible(), 0);
    EXPECT_EQ(ScriptedInputReader::current->MouseCaptured(), 1);
    ASSERT_EQ(Run("ReleaseMouse();"), ERROR_NONE);
    EXPECT_EQ(window->shown, 1);  // one release frees it, however often it was acquired
    // Starting from released, a toggle hides the cursor and a second toggle shows it again,
    // leaving the reader uncaptured.
    ASSERT_EQ(Run("ToggleMouse();"), ERROR_NONE);
    EXPECT_EQ(window->shown, 0);
    ASSERT_EQ(Run("ToggleMouse();"), ERROR_NONE);
    EXPECT_EQ(window->shown, 1);
    EXPECT_EQ(ScriptedInputReader::current->MouseCaptured(), 0);
}

TEST_F(InputManagerTest, ToggleWithoutAMouseStillAlternates)
{
    // The manager is rebuilt after hasMouse is cleared, so its reader is created without a mouse.
    // Toggling must still hide and then show the cursor.
    engine->RemoveComponent(INPUT);
    ScriptedInputReader::hasMouse = false;
    input = static_cast<InputManager*>(engine->CreateComponent(INPUT, nullptr));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(Run("ToggleMouse();"), ERROR_NONE);
    EXPECT_EQ(window->shown, 0);
    ASSERT_EQ(Run("ToggleMouse();"), ERROR_NONE);
    EXPECT_EQ(window->shown, 1);
}

TEST_F(InputManagerTest, RemovingTheManagerFreesTheCursor)
{
    ASSERT_EQ(Run("AcquireMouse();"), ERROR_NONE);
    // Removing the manager while the mouse is held shows the cursor again.
    engine->RemoveComponent(INPUT);
    EXPECT_EQ(window->shown, 1);
    EXPECT_EQ(window->CursorVisible(), 1);
}

TEST_F(InputManagerTest, ReaderThatCouldNotBeMadeIsNeverUsed)
{
    engine->RemoveComponent(INPUT);
    // A factory that returns null leaves the manager without a reader. The mouse commands, the
    // binding and the update must then all run, and no reader initialisation may be logged.
    InputManager::SetReaderFactory([](Window*) -> InputReader* { return nullptr; });
    input = static_cast<InputManager*>(engine->CreateComponent(INPUT, nullptr));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Reader(), nullptr);
    EXPECT_EQ(Run("AcquireMouse(); ToggleMouse(); BindInputToScript(IK_UP, \"Engine(){}\");"), ERROR_NONE);
    engine->Update(0.01f);
    EXPECT_EQ(CountLines("Initializing input reader...\n"), 0);
}

TEST_F(InputManagerTest, RemovingTheWindowShutsTheManagerDown)
{
    // The window's removal logs that the manager must be shut down, and the INPUT slot is empty
    // afterwards.
    engine->RemoveComponent(WINDOW);
    EXPECT_EQ(CountLines("(InputManager must be shut down)\n"), 1);
    EXPECT_EQ(VekEngine::GetComponent(INPUT), nullptr);
}

TEST_F(InputManagerTest, BoundScriptRemovingTheWindowEndsTheFrameSafely)
{
    // The script drops the window while the manager hands out the frame's events: the
    // manager loses its reader, the rest of the frame is still delivered, and the manager
    // is shut down once its update is over.
    auto* listener = new Listener();
    input->SetReceiver(listener);
    ASSERT_EQ(Run("BindInputToScript(IK_F1, \"Engine(){ RemoveComponent(WINDOW); }\");"), ERROR_NONE);
    Frame({Press(kF1), Press(kUp)});
    EXPECT_EQ(VekEngine::GetComponent(WINDOW), nullptr);
    EXPECT_EQ(VekEngine::GetComponent(INPUT), nullptr);
    // 49 is F1 and 64 is the up key, so both of the frame's presses reached the listener.
    const std::vector<std::string> expected = {"49/128", "64/128"};
    EXPECT_EQ(listener->heard, expected);
    delete listener;
}

TEST_F(InputManagerTest, BoundScriptCannotRemoveTheRunningManager)
{
    // The script tries to remove and recreate INPUT while that manager is delivering. The same
    // manager must still be registered afterwards, and both events must arrive.
    ASSERT_EQ(Run("BindInputToScript(IK_F1, \"Engine(){ RemoveComponent(INPUT); CreateComponent(INPUT); }\");"),
              ERROR_NONE);
    auto* listener = new Listener();
    input->SetReceiver(listener);
    Frame({Press(kF1), Press(kUp)});
    EXPECT_EQ(VekEngine::GetComponent(INPUT), input);
    EXPECT_EQ(listener->heard.size(), 2u);
    delete listener;
}
