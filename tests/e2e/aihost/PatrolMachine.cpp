/*
 * Implements the patrol's two states and its drive. Each Execute stores the frame's seconds in the
 * machine, and RefreshDrives adds those seconds to "restless" while resting or takes them away
 * otherwise. Only the walk state moves the entity, along +X. Leaving a state appends one line to
 * the journey.
 */
#include "PatrolMachine.h"

#include "world/SceneNode.h"

void PatrolState::Execute(float seconds)
{
    m_machine.m_lastSeconds = seconds;
    if (m_index != PatrolMachine::WALK) return;
    SceneNode* node = m_machine.Walker().GetSceneNode();
    if (node == nullptr) return;
    VECTOR3 position = node->GetLocalPosition();
    position.x += PatrolMachine::kWalkSpeed * seconds;
    m_machine.Walker().SetPosition(position);
}

void PatrolState::Leave() { m_machine.Record(m_name); }

PatrolMachine::PatrolMachine(Entity& entity) : m_entity(entity), m_rest(*this, REST, "Rest"), m_walk(*this, WALK, "Walk")
{
    m_states.push_back(&m_rest);
    m_states.push_back(&m_walk);
    m_drives.push_back({"restless", 0.0f, 1.0f});
    m_walk.SetMinimumTime(1.0f);
    m_current = REST;
}

void PatrolMachine::RefreshDrives()
{
    Drive& restless = m_drives[0];
    // The drive uses the seconds the latest Execute stored, so it does not move before the first
    // Execute, while m_lastSeconds is still 0.
    restless.value += m_current == REST ? m_lastSeconds : -m_lastSeconds;
}

void PatrolMachine::Record(const char* from)
{
    m_journey += from;
    m_journey += m_current == REST ? " -> Walk\n" : " -> Rest\n";
}
