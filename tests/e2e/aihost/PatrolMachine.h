#pragma once

#include "core/VekAI.h"

#include <string>

class PatrolMachine;

// A state of the patrol; the machine it belongs to says which entity it moves.
class PatrolState : public State {
public:
    PatrolState(PatrolMachine& machine, int index, const char* name) : m_machine(machine), m_index(index), m_name(name) {}

    int Index() const override { return m_index; }
    const char* Name() const override { return m_name; }
    void Execute(float seconds) override;
    void Leave() override;

private:
    PatrolMachine& m_machine;
    int m_index;
    const char* m_name;
};

// Rests and walks by turns: its one drive, "restless", climbs by one per second while the
// entity rests and falls while it walks; scripts set the threshold and the transitions. A
// walk lasts at least a second and moves the entity along +X at kWalkSpeed units per second.
class PatrolMachine : public StateMachine {
public:
    enum : int { REST, WALK };
    static constexpr float kWalkSpeed = 2.0f;

    explicit PatrolMachine(Entity& entity);

    Entity& Walker() const { return m_entity; }
    // One line per transition taken: "Rest -> Walk".
    const std::string& Journey() const { return m_journey; }
    void Record(const char* from);

protected:
    void RefreshDrives() override;

private:
    Entity& m_entity;
    PatrolState m_rest;
    PatrolState m_walk;
    float m_lastSeconds = 0.0f;
    std::string m_journey;
    friend class PatrolState;
};
