#pragma once

#include <vek/ErrorCode.h>
#include <vek/Export.h>
#include "script/BaseClass.h"

#include <cstddef>
#include <string>
#include <vector>

// A named urge (hunger, fear, ...) with a value the machine refreshes every update. It is
// active while its value has reached its threshold.
struct Drive {
    std::string name;
    float value = 0.0f;
    float threshold = 0.0f;

    bool IsActive() const { return value >= threshold; }
};

// Leaves a state for target when the activity of drive (an index into the machine's drives)
// equals condition.
struct StateTransition {
    std::size_t drive = 0;
    bool condition = true;
    int target = 0;
    float weight = 1.0f;
};

// One state of a StateMachine. A subclass says which slot of the machine it fills, its name
// and what it does each update; the transitions come from scripts or the subclass.
class VEK_API State : public BaseClass {
public:
    State();
    ~State() override;

    const char* ClassName() const override { return "State"; }
    // The state's slot in its machine.
    virtual int Index() const = 0;
    virtual const char* Name() const = 0;
    virtual void Execute(float seconds) = 0;
    // Called as a transition leaves the state.
    virtual void Leave() {}

    // Executes the state, then, once it has lasted longer than its minimum time, takes the
    // first transition in the order added whose drive activity equals its condition
    // (transitions naming a drive that drives no longer hold are passed over). Returns the
    // index of the next current state.
    int Step(float seconds, const std::vector<Drive>& drives);

    void AddTransition(const StateTransition& transition) { m_transitions.push_back(transition); }
    const std::vector<StateTransition>& Transitions() const { return m_transitions; }
    float TimeInState() const { return m_timeInState; }
    float MinimumTime() const { return m_minimumTime; }
    void SetMinimumTime(float seconds) { m_minimumTime = seconds; }

private:
    std::vector<StateTransition> m_transitions;
    float m_timeInState = 0.0f;
    float m_minimumTime = 0.0f;
};

// The engine's framework for AI: a subclass provides the states (not owned here) and drives,
// chooses the first current state and refreshes the drive values; every Update then runs the
// current state and follows its transitions.
//
// Script commands: State(name) { ... } runs the block on the named state;
// SetDriveThreshold(drive, value); Transition(from, to, drive, condition).
class VEK_API StateMachine : public BaseClass {
public:
    StateMachine();
    ~StateMachine() override;

    const char* ClassName() const override { return "StateMachine"; }
    // Refreshes the drives and steps the current state. Does nothing without states or while
    // the current state is out of range or null; a step result out of range is not taken.
    void Update(float seconds) override;

    int Current() const { return m_current; }
    void SetCurrent(int index) { m_current = index; }
    int StateCount() const { return static_cast<int>(m_states.size()); }
    const std::vector<Drive>& Drives() const { return m_drives; }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    virtual void RefreshDrives() = 0;

    // The index of the state or drive of that name; -1 when there is none.
    int findState(const char* name) const;
    int findDrive(const char* name) const;

    // Filled by the subclass; transitions refer to drives by index, so the drives may grow.
    std::vector<State*> m_states;
    std::vector<Drive> m_drives;
    int m_current = -1;

private:
    // Null for an index out of range.
    State* stateAt(int index) const;
    ERROR_CODE executeState(CommandTree* command);
    ERROR_CODE setDriveThreshold(CommandTree* command);
    ERROR_CODE addTransition(CommandTree* command);
};
