/*
 * Advances a state machine one step per update. Update asks the subclass to refresh the drive
 * values, then passes them to the current State's Step. Step runs the state and, once its minimum
 * time has passed, picks the first transition whose drive activity matches its condition. Update
 * takes the index Step returns as the new current state when that index is in range. The script
 * commands look states and drives up by name, so the subclass must fill m_states and m_drives
 * before any script names them.
 */
#include "world/StateMachine.h"

#include "core/Error.h"
#include "script/CommandTree.h"
#include <vek/Value.h>

namespace {

bool IsWord(const VALUE* value) { return value != nullptr && value->kind == VALUE_IDENTIFIER; }

} // namespace

// --- State ----------------------------------------------------------------------------------

State::State() = default;

State::~State() = default;

int State::Step(float seconds, const std::vector<Drive>& drives)
{
    Execute(seconds);
    // The test is strictly greater, so a state just entered (time 0) never leaves on its first
    // step. With 0.1 s steps and a minimum of 0.25 s, the fourth step (time 0.3) is the first that
    // can leave.
    if (m_timeInState > m_minimumTime) {
        for (const StateTransition& transition : m_transitions) {
            if (transition.drive >= drives.size()) continue;
            if (drives[transition.drive].IsActive() != transition.condition) continue;
            Leave();
            m_timeInState = 0.0f;
            // Only this state's clock restarts, so it counts from 0 the next time it becomes
            // current. The target is not range-checked here; Update drops an out-of-range target.
            return transition.target;
        }
    }
    m_timeInState += seconds;
    return Index();
}

// --- StateMachine ---------------------------------------------------------------------------

StateMachine::StateMachine() = default;

StateMachine::~StateMachine() = default;

void StateMachine::Update(float seconds)
{
    if (m_states.empty()) return;
    RefreshDrives();
    State* current = stateAt(m_current);
    // m_current starts at -1, so nothing runs until the subclass picks a first state.
    if (current == nullptr) return;
    const int next = current->Step(seconds, m_drives);
    if (next >= 0 && next < StateCount()) m_current = next;
}

State* StateMachine::stateAt(int index) const
{
    if (index < 0 || index >= StateCount()) return nullptr;
    return m_states[static_cast<std::size_t>(index)];
}

int StateMachine::findState(const char* name) const
{
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        // Null slots are skipped, and the first matching name wins, so a later state with a
        // duplicate name cannot be reached by script.
        if (m_states[i] != nullptr && std::string(m_states[i]->Name()) == name) return static_cast<int>(i);
    }
    return -1;
}

int StateMachine::findDrive(const char* name) const
{
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        if (m_drives[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

ERROR_CODE StateMachine::executeState(CommandTree* command)
{
    const char* name = command->Value(0)->text;
    const int index = findState(name);
    if (index < 0) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", name);
    m_states[static_cast<std::size_t>(index)]->ExecuteCommandTrees(command->Children());
    return ERROR_NONE;
}

ERROR_CODE StateMachine::setDriveThreshold(CommandTree* command)
{
    const char* name = command->Value(0)->text;
    const int index = findDrive(name);
    if (index < 0) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", name);
    m_drives[static_cast<std::size_t>(index)].threshold = command->Value(1)->floatValue;
    return ERROR_NONE;
}

ERROR_CODE StateMachine::addTransition(CommandTree* command)
{
    const int from = findState(command->Value(0)->text);
    const int to = findState(command->Value(1)->text);
    const int drive = findDrive(command->Value(2)->text);
    // The condition word goes through IsTrue and the weight keeps its default. Transitions are
    // appended to the from-state, so script order is the order in which Step tries them.
    if (from < 0 || to < 0 || drive < 0) return BaseError(ERROR_INVALID_ARGUMENT, "StateMachine::Transition");
    StateTransition transition;
    transition.drive = static_cast<std::size_t>(drive);
    transition.condition = IsTrue(command->Value(3)->text);
    transition.target = to;
    m_states[static_cast<std::size_t>(from)]->AddTransition(transition);
    return ERROR_NONE;
}

ERROR_CODE StateMachine::executeCommandTree(CommandTree* command)
{
    if (command->IsAssignment()) return BaseClass::executeCommandTree(command);
    const int count = command->ValueCount();
    // Each form needs its exact value count and kinds; any other command, such as a State with a
    // non-word name, goes to BaseClass.
    if (count == 1 && Is(command, "State") && IsWord(command->Value(0))) return executeState(command);
    if (count == 2 && Is(command, "SetDriveThreshold") && IsWord(command->Value(0)) &&
        command->Value(1)->kind == VALUE_FLOAT)
        return setDriveThreshold(command);
    if (count == 4 && Is(command, "Transition") && IsWord(command->Value(0)) && IsWord(command->Value(1)) &&
        IsWord(command->Value(2)) && IsWord(command->Value(3)))
        return addTransition(command);
    return BaseClass::executeCommandTree(command);
}
