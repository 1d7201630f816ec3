// The state machine: thresholds, minimum times, the first-update rule, transition order,
// the script commands, and machines whose current state or step result is out of range or
// whose drives grow after transitions were added.

#include "WorldFixture.h"

#include "world/StateMachine.h"

#include <memory>

namespace {

class TestState : public State {
public:
    // Index() reports the given index, which must match the state's slot; TestMachine keeps them
    // equal by numbering states in push order.
    TestState(int index, const char* name) : m_index(index), m_name(name) {}

    int Index() const override { return m_index; }
    const char* Name() const override { return m_name; }
    // Counts runs and leaves, so tests can see whether a state ran and how often it was left.
    void Execute(float /*seconds*/) override { ++executed; }
    void Leave() override { ++left; }

    int executed = 0;
    int left = 0;

private:
    int m_index;
    const char* m_name;
};

// Idle (0), Flee (1) and Eat (2) over the drives fear (0) and hunger (1), whose values the
// test sets; the refresh leaves them as they are.
class TestMachine : public StateMachine {
public:
    TestMachine()
    {
        // Each state takes the vector size before its push as its index, so Idle, Flee and Eat sit
        // at 0, 1 and 2, matching their slots in m_states.
        for (const char* name : {"Idle", "Flee", "Eat"}) {
            m_owned.push_back(std::make_unique<TestState>(static_cast<int>(m_owned.size()), name));
            // m_states holds plain pointers, while m_owned keeps the states alive as long as the
            // machine.
            m_states.push_back(m_owned.back().get());
        }
        m_drives.push_back({"fear", 0.0f, 1.0f});
        m_drives.push_back({"hunger", 0.0f, 1.0f});
        // The machine starts in Idle.
        m_current = 0;
    }

    TestState& StateAt(int index) { return *m_owned[static_cast<std::size_t>(index)]; }
    Drive& DriveAt(std::size_t index) { return m_drives[index]; }
    // Slots and drives are handed out as mutable references so tests can empty a slot or grow and
    // shrink the drive list.
    std::vector<State*>& Slots() { return m_states; }
    std::vector<Drive>& AllDrives() { return m_drives; }
    ERROR_CODE Run(const std::string& text)
    {
        // Wrapping the text in a This(){...} block makes every command a child of the parsed tree,
        // and the loop below runs them in order.
        const std::string wrapped = "This(){" + text + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())), ERROR_NONE) << text;
        ERROR_CODE result = ERROR_NONE;
        for (Container<CommandTree>* node = script.Children()->First(); node != nullptr; node = node->next) {
            const ERROR_CODE code = ExecuteCommandTree(&node->item);
            // A failing command does not stop the rest; the last failing code is returned, or
            // ERROR_NONE when all succeed.
            if (code != ERROR_NONE) result = code;
        }
        return result;
    }

    int refreshed = 0;

protected:
    // Counts refreshes without touching drive values, so the values a test sets survive each
    // Update.
    void RefreshDrives() override { ++refreshed; }

private:
    std::vector<std::unique_ptr<TestState>> m_owned;
};

// Builds a transition to target that fires when the activity of the given drive equals condition.
StateTransition To(int target, std::size_t drive, bool condition)
{
    StateTransition transition;
    transition.drive = drive;
    transition.condition = condition;
    transition.target = target;
    return transition;
}

struct ThresholdCase {
    const char* name;
    float value;
    float threshold;
    bool condition;
    int expected;
};

TEST(StateMachine, TransitionsFireWhenTheDrivesActivityMatchesTheirCondition)
{
    const ThresholdCase cases[] = {
        {"equal counts as active", 5.0f, 5.0f, true, 1},
        {"below is inactive", 4.9f, 5.0f, true, 0},
        {"waiting for inactivity", 4.9f, 5.0f, false, 1},
        {"active does not match false", 6.0f, 5.0f, false, 0},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine machine;
        machine.StateAt(0).AddTransition(To(1, 0, c.condition));
        machine.DriveAt(0).value = c.value;
        machine.DriveAt(0).threshold = c.threshold;
        machine.Update(0.1f);
        // Two updates, since the first update only runs the state and never leaves it.
        machine.Update(0.1f);
        // Equal counts as active: 5.0 against 5.0 fires on a true condition, while 4.9 fires only
        // on false.
        EXPECT_EQ(machine.Current(), c.expected);
        EXPECT_EQ(machine.StateAt(0).left, c.expected);
        EXPECT_EQ(machine.StateAt(0).executed, 2) << "the state runs before its transitions";
    }
}

struct TimingCase {
    const char* name;
    float minimumTime;
    float step;
    int updatesToLeave;  // the update on which the state is left
};

TEST(StateMachine, AStateWaitsPastItsMinimumTimeAndNeverLeavesOnItsFirstUpdate)
{
    const TimingCase cases[] = {
        {"first update only runs the state", 0.0f, 0.5f, 2},
        {"two seconds at half a second", 2.0f, 0.5f, 6},
        {"exactly the minimum is not past it", 1.0f, 1.0f, 3},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine machine;
        TestState& idle = machine.StateAt(0);
        idle.SetMinimumTime(c.minimumTime);
        idle.AddTransition(To(2, 1, true));
        machine.DriveAt(1).value = 3.0f;
        int updates = 0;
        // The cap of 20 updates ends the loop if the state is never left.
        while (machine.Current() == 0 && updates < 20) {
            machine.Update(c.step);
            ++updates;
        }
        // The counts fit comparing the minimum with the time of the earlier updates: at 0.5 a
        // step, update 5 follows exactly 2.0 seconds, which is not past 2.0, and update 6 follows
        // 2.5; at 1.0 a step, update 3 is the first past 1.0.
        EXPECT_EQ(updates, c.updatesToLeave);
        EXPECT_EQ(machine.Current(), 2);
        EXPECT_EQ(idle.TimeInState(), 0.0f) << "reset by the transition";
        // RefreshDrives runs once per Update, including the one that leaves.
        EXPECT_EQ(machine.refreshed, updates);
    }
}

TEST(StateMachine, TheFirstTransitionAddedWins)
{
    TestMachine machine;
    machine.StateAt(0).AddTransition(To(2, 1, true));
    machine.StateAt(0).AddTransition(To(1, 0, true));
    // Both drives are active, so both transitions hold; the one to Eat, added first, is taken.
    machine.DriveAt(0).value = machine.DriveAt(1).value = 1.0f;
    machine.Update(1.0f);
    machine.Update(1.0f);
    EXPECT_EQ(machine.Current(), 2);
}

TEST(StateMachine, NothingRunsWhileTheCurrentStateIsOutOfRangeOrNull)
{
    for (int current : {-1, 3, 1}) {
        SCOPED_TRACE(current);
        TestMachine machine;
        // Slot 1 is emptied, so a current index of 1 names a null state, while -1 and 3 fall
        // outside the three slots.
        machine.Slots()[1] = nullptr;
        machine.SetCurrent(current);
        machine.Update(0.1f);
        // Update leaves the current index untouched and runs neither of the remaining states.
        EXPECT_EQ(machine.Current(), current);
        for (int index : {0, 2}) EXPECT_EQ(machine.StateAt(index).executed, 0);
    }
}

TEST(StateMachine, AStepResultOutOfRangeLeavesTheCurrentState)
{
    TestMachine machine;
    // Target 7 lies outside the three slots.
    machine.StateAt(0).AddTransition(To(7, 0, false));
    machine.Update(1.0f);
    machine.Update(1.0f);
    // Idle is left once, on the second update, yet stays current, and it runs again on the third.
    EXPECT_EQ(machine.StateAt(0).left, 1);
    EXPECT_EQ(machine.Current(), 0);
    machine.Update(1.0f);
    EXPECT_EQ(machine.StateAt(0).executed, 3);
}

TEST(StateMachine, TransitionsFollowTheirDriveWhenTheDrivesGrow)
{
    TestMachine machine;
    ASSERT_EQ(machine.Run("Transition(Idle, Flee, hunger, TRUE);"), ERROR_NONE);
    // A hundred extra drives may reallocate the vector; the transition added by name still selects
    // hunger at index 1.
    for (int extra = 0; extra < 100; ++extra) machine.AllDrives().push_back({"extra", 0.0f, 50.0f});
    machine.DriveAt(1).value = 2.0f;
    machine.Update(1.0f);
    machine.Update(1.0f);
    EXPECT_EQ(machine.Current(), 1);
    // A transition whose drive is gone holds never.
    TestMachine shrunk;
    // Targets drive 1, which the pop_back below removes, leaving only fear.
    shrunk.StateAt(0).AddTransition(To(1, 1, false));
    shrunk.AllDrives().pop_back();
    shrunk.Update(1.0f);
    shrunk.Update(1.0f);
    EXPECT_EQ(shrunk.Current(), 0);
}

class StateMachineScript : public WorldTest {};

TEST_F(StateMachineScript, CommandsSetThresholdsAddTransitionsAndReachStates)
{
    TestMachine machine;
    EXPECT_EQ(machine.Run("SetDriveThreshold(fear, 2.5); Transition(Idle, Flee, fear, TRUE);"
                          " Transition(Flee, Idle, fear, FALSE); State(Flee){ RunScript(\"missing.vek\"); }"),
              ERROR_NONE);
    // fear is drive 0 and Flee is state 1, which the transition fields are compared against below.
    EXPECT_EQ(machine.DriveAt(0).threshold, 2.5f);
    ASSERT_EQ(machine.StateAt(0).Transitions().size(), 1u);
    EXPECT_EQ(machine.StateAt(0).Transitions()[0].target, 1);
    EXPECT_EQ(machine.StateAt(0).Transitions()[0].drive, 0u);
    EXPECT_TRUE(machine.StateAt(0).Transitions()[0].condition);
    ASSERT_EQ(machine.StateAt(1).Transitions().size(), 1u);
    EXPECT_FALSE(machine.StateAt(1).Transitions()[0].condition);
    EXPECT_EQ(Errors().size(), 1u) << "the state ran the block's command";
}

TEST_F(StateMachineScript, UnknownNamesAreInvalidAndAddNothing)
{
    TestMachine machine;
    // Each call names one unknown state or drive and must fail without adding a transition.
    EXPECT_EQ(machine.Run("State(Sleep){ }"), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(machine.Run("SetDriveThreshold(thirst, 1.0);"), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(machine.Run("Transition(Idle, Sleep, fear, TRUE);"), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(machine.Run("Transition(Idle, Eat, thirst, TRUE);"), ERROR_INVALID_ARGUMENT);
    // Unknown names given to State and SetDriveThreshold are reported with the name, while
    // Transition reports itself instead.
    EXPECT_EQ(Errors(), (Lines{"*** ERROR: invalid argument 'Sleep'\n", "*** ERROR: invalid argument 'thirst'\n",
                               "*** ERROR: invalid argument StateMachine::Transition\n",
                               "*** ERROR: invalid argument StateMachine::Transition\n"}));
    EXPECT_TRUE(machine.StateAt(0).Transitions().empty());
}

} // namespace
