/*
 * Unit tests of VekEngine driven by recording components. Each TestComponent writes its calls into
 * one shared journal next to the engine's own log lines, so a test can compare the exact
 * interleaving of log output and component calls. The fixture builds a fresh engine per test and
 * installs test factories for INPUT, WORLD and RENDERER. TearDown resets every process-wide
 * setting the tests touch, so no test sees another's state. The cases cover creating, replacing
 * and removing components, updates and drawing, activation, tick timing, progress callbacks,
 * profiler output and script commands.
 */
#include "host/VekEngine.h"

#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include "core/TickCounter.h"
#include "script/EngineComponent.h"
#include "script/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything that happens, in order: the engine's log lines as they are and the test
// components' calls as "<class>#<serial> <call>".
std::vector<std::string>& Journal()
{
    // A function-local static, so the log callback and component destructors can reach it at any
    // point, including while the engine is being deleted.
    static std::vector<std::string> journal;
    return journal;
}
// Each callback call becomes one journal entry exactly as passed, trailing newline included.
void RecordLog(const char* text) { Journal().emplace_back(text); }

// Numbers components in creation order across one test; SetUp resets it so labels such as
// TestWorld#1 are predictable.
int g_serial = 0;
// The text of the param the renderer factory last received; it stays empty until MakeRenderer
// runs.
std::string g_lastParam;
// Lets a test call back into the engine while the engine is in the middle of an update.
void (*g_onUpdate)() = nullptr;  // runs inside a component's Update when set

class TestComponent : public EngineComponent {
public:
    // The label takes the next serial at construction, so a replacement gets a new number
    // (TestInput#1 is followed by TestInput#3, not #2).
    TestComponent(const char* className, EngineComponentType slot)
        : m_className(className), m_slot(slot), m_label(std::string(className) + "#" + std::to_string(++g_serial))
    {
        // Registers x as a script property, so "x = 1" inside a component block lands here and a
        // test can read it back.
        addProperty("x", &x, PROPERTY_INT, 0);
    }
    ~TestComponent() override { Record("destroyed"); }

    const char* ClassName() const override { return m_className; }
    // Returns what the factory passed, which need not match the slot the factory is registered for
    // (MakeCamera sits under WORLD).
    EngineComponentType ComponentType() const override { return m_slot; }
    const std::string& Label() const { return m_label; }

    void Update(float seconds) override
    {
        char call[32];
        // %g prints 0.25 as "0.25" and 2.0 as "2", the forms the expected journal lines use.
        std::snprintf(call, sizeof call, "Update %g", static_cast<double>(seconds));
        Record(call);
        // The hook runs after the Update line is recorded, so any nested calls' entries follow it.
        if (g_onUpdate != nullptr) g_onUpdate();
    }
    void Draw(Renderer* /*renderer*/) override { Record("Draw"); }
    void Activate(int active) override { Record("Activate " + std::to_string(active)); }
    void WindowResized(int width, int height) override
    {
        Record("WindowResized " + std::to_string(width) + "x" + std::to_string(height));
    }
    void ComponentNotification(EngineComponent* component, int added) override
    {
        // Both labels are recorded so tests can check who was told about whom; a component is also
        // told about itself.
        Record("sees " + static_cast<TestComponent*>(component)->Label() + (added != 0 ? " added" : " removed"));
    }

    int x = 0;

private:
    // Const because it changes only the shared journal, not the component.
    void Record(const std::string& call) const { Journal().push_back(m_label + " " + call); }

    const char* m_className;
    EngineComponentType m_slot;
    std::string m_label;
};

EngineComponent* MakeInput(void* /*param*/) { return new TestComponent("TestInput", INPUT); }
EngineComponent* MakeWorld(void* /*param*/) { return new TestComponent("TestWorld", WORLD); }
EngineComponent* MakeCamera(void* /*param*/) { return new TestComponent("TestCamera", CAMERA); }
// A factory that fails; creating through it must leave its slot empty.
EngineComponent* MakeNothing(void* /*param*/) { return nullptr; }
EngineComponent* MakeRenderer(void* param)
{
    // A null param is recorded as "(null)" so a check can tell it apart from the empty string of
    // an unset value.
    g_lastParam = param != nullptr ? static_cast<const char*>(param) : "(null)";
    return new TestComponent("TestRenderer", RENDERER);
}

std::uint32_t g_ticks = 0;
// A fake tick counter; the tick test installs it with SetTickCountSource and moves g_ticks by
// hand.
std::uint32_t FakeTicks() { return g_ticks; }

std::vector<float> g_progress;
// Collects every fraction that reaches the host callback, in order.
void RecordProgress(float fraction) { g_progress.push_back(fraction); }

// A fresh engine per test with the test components behind the INPUT, WORLD and RENDERER
// slots and the log going to the journal. TearDown destroys the engine (if the test has
// not) and puts back every library-wide setting the engine or the tests change.
class VekEngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Globals are reset before the engine exists, so serials start at 1 and the journal holds
        // only this test's entries.
        Journal().clear();
        g_serial = 0;
        g_lastParam.clear();
        g_onUpdate = nullptr;
        g_progress.clear();
        // The same values TearDown restores, so every test starts from the same logging state.
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback(&RecordLog);
        engine->SetComponentFactory(INPUT, &MakeInput);
        engine->SetComponentFactory(WORLD, &MakeWorld);
        engine->SetComponentFactory(RENDERER, &MakeRenderer);
    }

    void TearDown() override
    {
        VekEngine::DeleteInstance();
        ContentDirectoryStack::Clear();
        ContentDirectoryStack::SetScriptDirectory("");
        ResourceManager::Cleanup();
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        Profiler::SetLevel(PROFILE_NEVER);
        SetTickCountSource(nullptr);
        g_onUpdate = nullptr;
    }

    // Sets the log level the way scripts do, then starts the journal afresh.
    void SetLogLevel(const char* level)
    {
        // An ASSERT inside a void helper returns only from the helper, so a failing script ends
        // the helper but the test goes on.
        ASSERT_EQ(engine->ExecuteScript((std::string("SetLogLevel(") + level + ")").c_str()), ERROR_NONE);
        Journal().clear();
    }

    static TestComponent* Slot(EngineComponentType type)
    {
        // Yields null for an empty slot; callers turn that into x = -1.
        return static_cast<TestComponent*>(VekEngine::GetComponent(type));
    }

    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : Journal()) {
            // rfind at position 0 checks for a "*** " prefix, picking out lines such as "***
            // ERROR: ..." from the journal.
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }

    using Lines = std::vector<std::string>;
    VekEngine* engine = nullptr;
};

// ---- Components ------------------------------------------------------------------------

TEST_F(VekEngineTest, CreatingAComponentAnnouncesItToEveryComponentInSlotOrder)
{
    SetLogLevel("LOG_LOW");
    EngineComponent* world = engine->CreateComponent(WORLD, nullptr);
    EngineComponent* input = engine->CreateComponent(INPUT, nullptr);
    EXPECT_EQ(VekEngine::GetComponent(WORLD), world);
    EXPECT_EQ(VekEngine::GetComponent(INPUT), input);
    // At LOG_LOW the create and add lines appear without the notifying lines. The new component
    // hears first, then the others in slot order, INPUT before WORLD.
    EXPECT_EQ(Journal(), (Lines{
                             "Creating WORLD component...\n",
                             "Added component TestWorld.\n",
                             "TestWorld#1 sees TestWorld#1 added",
                             "Creating INPUT component...\n",
                             "Added component TestInput.\n",
                             "TestInput#2 sees TestInput#2 added",
                             "TestWorld#1 sees TestInput#2 added",
                         }));
}

TEST_F(VekEngineTest, ReplacingAComponentRemovesTheOldOneFirst)
{
    engine->CreateComponent(INPUT, nullptr);
    engine->CreateComponent(WORLD, nullptr);
    // LOG_MEDIUM adds the "notifying other components" lines that LOG_LOW leaves out.
    SetLogLevel("LOG_MEDIUM");
    // The old TestInput#1 is notified and destroyed before the factory runs, so the new one is
    // TestInput#3.
    engine->CreateComponent(INPUT, nullptr);
    EXPECT_EQ(Journal(), (Lines{
                             "Removing component TestInput...\n",
                             "\tnotifying other components...\n",
                             "TestInput#1 sees TestInput#1 removed",
                             "TestWorld#2 sees TestInput#1 removed",
                             "TestInput#1 destroyed",
                             "Creating INPUT component...\n",
                             "Added component TestInput.\n",
                             "\tnotifying other components...\n",
                             "TestInput#3 sees TestInput#3 added",
                             "TestWorld#2 sees TestInput#3 added",
                         }));
}

TEST_F(VekEngineTest, AComponentLandsInTheSlotItNamesAfterTheRequestedSlotIsEmptied)
{
    engine->CreateComponent(WORLD, nullptr);
    // Under WORLD this factory returns a component that names CAMERA; the engine files it under
    // CAMERA and leaves WORLD empty.
    engine->SetComponentFactory(WORLD, &MakeCamera);
    SetLogLevel("LOG_LOW");
    EngineComponent* camera = engine->CreateComponent(WORLD, nullptr);
    EXPECT_EQ(VekEngine::GetComponent(WORLD), nullptr);
    EXPECT_EQ(VekEngine::GetComponent(CAMERA), camera);
    EXPECT_EQ(Journal(), (Lines{
                             "Removing component TestWorld...\n",
                             "TestWorld#1 sees TestWorld#1 removed",
                             "TestWorld#1 destroyed",
                             "Creating WORLD component...\n",
                             "Added component TestCamera.\n",
                             "TestCamera#2 sees TestCamera#2 added",
                         }));
}

TEST_F(VekEngineTest, RemovingAComponentTellsEveryoneIncludingTheLeavingOne)
{
    engine->CreateComponent(INPUT, nullptr);
    engine->CreateComponent(WORLD, nullptr);
    SetLogLevel("LOG_LOW");
    engine->RemoveComponent(INPUT);
    // Removing an already empty slot, and the out-of-range types 11 and -1, log nothing at all, as
    // the journal shows.
    engine->RemoveComponent(INPUT);
    engine->RemoveComponent(static_cast<EngineComponentType>(11));
    engine->RemoveComponent(static_cast<EngineComponentType>(-1));
    EXPECT_EQ(VekEngine::GetComponent(INPUT), nullptr);
    EXPECT_EQ(VekEngine::GetComponent(static_cast<EngineComponentType>(11)), nullptr);
    EXPECT_EQ(Journal(), (Lines{
                             "Removing component TestInput...\n",
                             "TestInput#1 sees TestInput#1 removed",
                             "TestWorld#2 sees TestInput#1 removed",
                             "TestInput#1 destroyed",
                         }));
}

TEST_F(VekEngineTest, AFailingFactoryLeavesTheSlotEmpty)
{
    engine->CreateComponent(INPUT, nullptr);
    engine->SetComponentFactory(INPUT, &MakeNothing);
    SetLogLevel("LOG_LOW");
    // The old component is already gone when the factory fails, so the failure leaves INPUT empty
    // instead of keeping it.
    EXPECT_EQ(engine->CreateComponent(INPUT, nullptr), nullptr);
    EXPECT_EQ(VekEngine::GetComponent(INPUT), nullptr);
    EXPECT_EQ(Journal(), (Lines{
                             "Removing component TestInput...\n",
                             "TestInput#1 sees TestInput#1 removed",
                             "TestInput#1 destroyed",
                             "Creating INPUT component...\n",
                             "*** ERROR:  Creating INPUT component failed\n",
                         }));
}

TEST_F(VekEngineTest, DestroyingTheEngineRemovesTheComponentsInSlotOrder)
{
    engine->CreateComponent(RENDERER, nullptr);
    engine->CreateComponent(INPUT, nullptr);
    engine->Update(0.5f);
    // Two half-second frames make the closing statistics read 2 frames in 1.00 seconds.
    engine->Update(0.5f);
    SetLogLevel("LOG_LOW");
    // Removal runs INPUT before RENDERER, though they were created in the other order.
    VekEngine::DeleteInstance();
    EXPECT_EQ(GetVekInstance(), nullptr);
    EXPECT_EQ(VekEngine::GetComponent(INPUT), nullptr);
    const Lines expected{
        "Removing component TestInput...\n",
        "TestInput#2 sees TestInput#2 removed",
        "TestRenderer#1 sees TestInput#2 removed",
        "TestInput#2 destroyed",
        "Removing component TestRenderer...\n",
        "TestRenderer#1 sees TestRenderer#1 removed",
        "TestRenderer#1 destroyed",
    };
    ASSERT_GE(Journal().size(), expected.size());
    // Only the removal lines are compared exactly; other shutdown output may come before the
    // statistics line, so that line is searched for.
    EXPECT_EQ(Lines(Journal().begin(), Journal().begin() + static_cast<long>(expected.size())), expected);
    const auto statistics = std::find(Journal().begin() + static_cast<long>(expected.size()), Journal().end(),
                                      "\n2 frames in 1.00 seconds (Average FPS: 2.00)\n");
    EXPECT_NE(statistics, Journal().end());
}

// ---- Frames --------------------------------------------------------------------------------

TEST_F(VekEngineTest, UpdateRunsTheComponentsInSlotOrderAndCountsFrames)
{
    engine->CreateComponent(RENDERER, nullptr);
    engine->CreateComponent(WORLD, nullptr);
    engine->CreateComponent(INPUT, nullptr);
    // LOG_HIGH adds an "Updating <class>" line before each component's Update.
    SetLogLevel("LOG_HIGH");
    EXPECT_EQ(engine->Update(0.25f), ENGINE_ACTIVE);
    EXPECT_EQ(Journal(), (Lines{
                             "Updating TestInput...\n",
                             "TestInput#3 Update 0.25",
                             "Updating TestWorld...\n",
                             "TestWorld#2 Update 0.25",
                             "Updating TestRenderer...\n",
                             "TestRenderer#1 Update 0.25",
                         }));
    EXPECT_EQ(engine->FrameCount(), 1u);
    // An exact float compare holds because 0.25 is exactly representable and one frame has run.
    EXPECT_EQ(engine->TotalSeconds(), 0.25f);

    Journal().clear();
    // Draw gets a null renderer; the test components ignore it.
    engine->Draw(nullptr);
    EXPECT_EQ(Journal(), (Lines{
                             "Drawing TestInput...\n",
                             "TestInput#3 Draw",
                             "Drawing TestWorld...\n",
                             "TestWorld#2 Draw",
                             "Drawing TestRenderer...\n",
                             "TestRenderer#1 Draw",
                         }));
}

TEST_F(VekEngineTest, AnInactiveEngineUpdatesOnlyWithInactiveUpdateAndNeverDraws)
{
    engine->CreateComponent(INPUT, nullptr);
    engine->Activate(0);
    Journal().clear();

    // Inactive, with inactive_update unset: no component runs and no frame is counted.
    EXPECT_EQ(engine->Update(0.5f), ENGINE_INACTIVE);
    engine->Draw(nullptr);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(engine->FrameCount(), 0u);

    // With inactive_update set by script, Update runs the components and counts the frame but
    // still returns ENGINE_INACTIVE, and Draw stays silent.
    ASSERT_EQ(engine->ExecuteScript("inactive_update = TRUE"), ERROR_NONE);
    EXPECT_TRUE(VekEngine::InactiveUpdate());
    EXPECT_EQ(engine->Update(0.5f), ENGINE_INACTIVE);
    engine->Draw(nullptr);
    EXPECT_EQ(Journal(), Lines{"TestInput#1 Update 0.5"});
    EXPECT_EQ(engine->FrameCount(), 1u);
}

TEST_F(VekEngineTest, UpdateAndTickDoNothingWhileAnUpdateIsRunning)
{
    engine->CreateComponent(INPUT, nullptr);
    // Quit(1) before the update shows that Update returns ENGINE_QUIT while still running the
    // components.
    engine->Quit(1);
    Journal().clear();
    g_onUpdate = [] {
        VekEngine* running = VekEngine::Instance();
        Journal().push_back("nested Update " + std::to_string(running->Update(1.0f)));
        Journal().push_back("nested Tick " + std::to_string(running->Tick()));
    };
    EXPECT_EQ(engine->Update(0.5f), ENGINE_QUIT);  // the engine keeps updating when told to quit
    EXPECT_EQ(Journal(), (Lines{"TestInput#1 Update 0.5", "nested Update 2", "nested Tick 2"}));
    // The nested Update and Tick ran no component and counted no frame: the journal has one Update
    // line and FrameCount stays 1.
    EXPECT_EQ(engine->FrameCount(), 1u);
}

TEST_F(VekEngineTest, WindowResizedTellsTheComponentsThenReactivates)
{
    engine->CreateComponent(WORLD, nullptr);
    engine->CreateComponent(INPUT, nullptr);
    engine->Activate(0);
    SetLogLevel("LOG_MEDIUM");

    // Nonzero sizes are passed to every component, and the engine that was deactivated is then
    // reactivated.
    engine->WindowResized(640, 480);
    EXPECT_EQ(engine->State(), ENGINE_ACTIVE);
    EXPECT_EQ(Journal(), (Lines{
                             "CALLED: VekEngine::WindowResized(640x480)\n",
                             "TestInput#2 WindowResized 640x480",
                             "TestWorld#1 WindowResized 640x480",
                             "Engine reactivated...\n",
                             "TestInput#2 Activate 1",
                             "TestWorld#1 Activate 1",
                         }));

    Journal().clear();
    // A zero height is not passed on to the components, as the journal shows. The Activate(0)
    // after it deactivates the engine and tells each component.
    engine->WindowResized(640, 0);
    engine->Activate(0);
    EXPECT_EQ(engine->State(), ENGINE_INACTIVE);
    EXPECT_EQ(Journal(), (Lines{
                             "CALLED: VekEngine::WindowResized(640x0)\n",
                             "Engine deactivated...\n",
                             "TestInput#2 Activate 0",
                             "TestWorld#1 Activate 0",
                         }));
}

struct TickCase {
    std::uint32_t advance;  // milliseconds since the previous tick
    const char* update;     // what the component's Update sees
};

TEST_F(VekEngineTest, TickMeasuresFrameTimeFromTheTickCounter)
{
    SetTickCountSource(&FakeTicks);
    // Starting 256 ticks below the 32-bit limit makes the +0x200 step wrap past zero. Unsigned
    // subtraction still gives 0x100 - 0xFFFFFF00 = 512 ms, which Update sees as 0.512.
    g_ticks = 0xFFFFFF00u;
    engine->CreateComponent(INPUT, nullptr);
    const TickCase sequence[] = {
        {0, "TestInput#1 Update 0"},        // the first tick has no previous reading
        {0x200, "TestInput#1 Update 0.512"}, // the counter wraps past zero
        {2000, "TestInput#1 Update 2"},      // exactly two seconds still counts
        {2001, "TestInput#1 Update 0"},      // a stall counts as nothing
        {250, "TestInput#1 Update 0.25"},
    };
    for (const TickCase& step : sequence) {
        g_ticks += step.advance;
        Journal().clear();
        EXPECT_EQ(engine->Tick(), ENGINE_ACTIVE);
        EXPECT_EQ(Journal(), Lines{step.update}) << step.advance;
    }
    // Each tick counts a frame, including the two whose Update saw 0 seconds.
    EXPECT_EQ(engine->FrameCount(), 5u);
}

TEST_F(VekEngineTest, ProgressReportsReachTheHostCallback)
{
    // This report comes before any callback is set, so it is dropped; the 0.75 after clearing the
    // callback is dropped too.
    engine->ReportProgress(0.25f);
    engine->SetProgressCallback(&RecordProgress);
    engine->ReportProgress(0.5f);
    engine->ReportProgress(1.0f);
    engine->SetProgressCallback(nullptr);
    engine->ReportProgress(0.75f);
    EXPECT_EQ(g_progress, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(VekEngineTest, TheProfilerReportNestsTheComponentUpdatesUnderTheEngineUpdate)
{
    SetLogLevel("LOG_LOW");
    ASSERT_EQ(engine->ExecuteScript("SetProfileLevel(PROFILE_HIGH)"), ERROR_NONE);
    engine->CreateComponent(INPUT, nullptr);
    engine->Update(0.1f);
    engine->Update(0.1f);
    Journal().clear();
    // The profiler report comes out while the instance is deleted, which is why the journal is
    // cleared just before.
    VekEngine::DeleteInstance();

    std::string report;
    for (const std::string& piece : Journal()) report += piece;
    std::istringstream lines(report);
    std::string line;
    std::string engineLine;
    std::string componentLine;
    while (std::getline(lines, line)) {
        if (line.find("VekEngine::Update") != std::string::npos) engineLine = line;
        if (line.find("TestInput::Update") != std::string::npos) componentLine = line;
    }
    ASSERT_FALSE(engineLine.empty()) << report;
    ASSERT_FALSE(componentLine.empty()) << report;
    // The component's entry shows at most one call, since each engine update calls it once.
    EXPECT_NE(componentLine.find("max calls: 1"), std::string::npos) << report;
    const auto indent = [](const std::string& text) { return text.find_first_not_of('\t'); };
    // Nesting shows as leading tabs: the component line has exactly one more tab than the engine
    // line.
    EXPECT_EQ(indent(componentLine), indent(engineLine) + 1) << report;
}

// ---- Script commands ---------------------------------------------------------------------

struct ScriptStep {
    const char* script;
    ERROR_CODE result;
    const char* error;  // the one error line, or "" for none
    EngineComponentType slot;
    int x;  // the x of the component in slot, or -1 when the slot is empty
};

TEST_F(VekEngineTest, ComponentCommandsRunTheirChildrenOnTheComponent)
{
    // The steps share one engine, so each sees the slots the earlier ones left. GetComponent on an
    // empty slot or a quoted name is a syntax error and runs no children. CreateComponent on
    // WINDOW with no factory, or on an unknown name, logs an error yet returns ERROR_NONE. With
    // HANDLE, WINDOW logs nothing, but its slot stays empty.
    const ScriptStep steps[] = {
        {"CreateComponent(INPUT) { x = 1; }", ERROR_NONE, "", INPUT, 1},
        {"GetComponent(INPUT) { x = 2; }", ERROR_NONE, "", INPUT, 2},
        {"GetComponent(WORLD) { x = 3; }", ERROR_SYNTAX, "*** ERROR: syntax error 'GetComponent'\n", WORLD, -1},
        {"GetComponent(\"INPUT\") { x = 3; }", ERROR_SYNTAX, "*** ERROR: syntax error 'GetComponent'\n", INPUT, 2},
        {"CreateComponent(RENDERER, OPENGL) { x = 4; }", ERROR_NONE, "", RENDERER, 4},
        {"Engine() { CreateComponent(WORLD) { x = 5; } }", ERROR_NONE, "", WORLD, 5},
        {"RemoveComponent(INPUT)", ERROR_NONE, "", INPUT, -1},
        {"RemoveComponent(PLANET)", ERROR_INVALID_ARGUMENT, "*** ERROR: invalid argument 'PLANET'\n", INPUT, -1},
        {"CreateComponent(WINDOW) { x = 6; }", ERROR_NONE, "*** ERROR:  CreateComponent 'WINDOW' not valid\n", WINDOW,
         -1},
        {"CreateComponent(PLANET)", ERROR_NONE, "*** ERROR:  CreateComponent 'PLANET' not valid\n", WINDOW, -1},
        {"CreateComponent(WINDOW, HANDLE) { x = 6; }", ERROR_NONE, "", WINDOW, -1},
    };
    for (const ScriptStep& step : steps) {
        SCOPED_TRACE(step.script);
        Journal().clear();
        EXPECT_EQ(engine->ExecuteScript(step.script), step.result);
        if (step.error[0] == '\0') EXPECT_EQ(Errors(), Lines{});
        else EXPECT_EQ(Errors(), Lines{step.error});
        const TestComponent* component = Slot(step.slot);
        EXPECT_EQ(component != nullptr ? component->x : -1, step.x);
    }
    // The renderer's second script argument reached its factory as the text "OPENGL".
    EXPECT_EQ(g_lastParam, "OPENGL");
}

TEST_F(VekEngineTest, ComponentsThatFailToAppearRunNoChildren)
{
    engine->SetComponentFactory(INPUT, &MakeNothing);
    // The script still returns ERROR_NONE: the unknown child Bogus() never runs, so no syntax
    // error joins the factory's error.
    ASSERT_EQ(engine->ExecuteScript("CreateComponent(INPUT) { Bogus(); }"), ERROR_NONE);
    EXPECT_EQ(Errors(), Lines{"*** ERROR:  Creating INPUT component failed\n"});
}

TEST_F(VekEngineTest, BindingsThatCallThemselvesStopAtTheNestingLimit)
{
    // Loop's body calls Loop, so running it nests until the engine's limit. The first error names
    // the limit, and each level unwinding adds a syntax error for 'Loop'.
    ASSERT_EQ(engine->ExecuteScript("CreateBinding(\"Loop\", \"Loop()\")"), ERROR_NONE);
    EXPECT_EQ(engine->ExecuteScript("Loop()"), ERROR_SYNTAX);
    const Lines errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "*** ERROR:  'Loop' nested too deeply (scripts running scripts)\n");
    for (std::size_t i = 1; i < errors.size(); ++i) EXPECT_EQ(errors[i], "*** ERROR: syntax error 'Loop'\n");

    // The engine is usable afterwards: the nesting count went back to zero.
    Journal().clear();
    // A binding that creates a component proves that ordinary bindings still run after the runaway
    // one.
    ASSERT_EQ(engine->ExecuteScript("CreateBinding(\"Make\", \"CreateComponent(INPUT)\")"), ERROR_NONE);
    EXPECT_EQ(engine->ExecuteScript("Make()"), ERROR_NONE);
    EXPECT_NE(VekEngine::GetComponent(INPUT), nullptr);
    EXPECT_TRUE(Errors().empty());
}

} // namespace

namespace {

TEST_F(VekEngineTest, ARunningComponentIsNotRemovedOrReplacedUnderItself)
{
    engine->CreateComponent(INPUT, nullptr);
    TestComponent* input = Slot(INPUT);
    Journal().clear();
    g_onUpdate = [] {
        VekEngine* running = VekEngine::Instance();
        // This script runs inside INPUT's own Update. Both the explicit removal and the one
        // implied by CreateComponent are refused, which gives the two identical errors.
        running->ExecuteScript("Engine(){ RemoveComponent(INPUT); CreateComponent(INPUT); }");
    };
    engine->Update(0.5f);
    // The very same object is still in the slot, so nothing replaced it.
    EXPECT_EQ(Slot(INPUT), input);
    EXPECT_EQ(Errors(), (Lines{"*** ERROR:  cannot remove the INPUT component while it is running\n",
                               "*** ERROR:  cannot remove the INPUT component while it is running\n"}));

    // Once its update is over, the component can go.
    g_onUpdate = nullptr;
    Journal().clear();
    // No update is running now, so the same command that was refused above succeeds.
    ASSERT_EQ(engine->ExecuteScript("RemoveComponent(INPUT)"), ERROR_NONE);
    EXPECT_EQ(Slot(INPUT), nullptr);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
