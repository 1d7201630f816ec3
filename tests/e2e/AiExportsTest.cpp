// What the real library exports for hosts that bring their own AI: the state-machine
// classes and the entity's AI hook are there, the rest of the engine stays hidden.

#include "LoadedEngine.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

struct Symbol {
    const char* mangled;
    const char* meaning;
};

const Symbol kExported[] = {
    {"_ZN12StateMachineC1Ev", "StateMachine::StateMachine()"},
    {"_ZN5StateC1Ev", "State::State()"},
    {"_ZTV12StateMachine", "the vtable of StateMachine"},
    {"_ZN12StateMachine6UpdateEf", "StateMachine::Update(float)"},
    {"_ZN9BaseClassC2Ev", "BaseClass::BaseClass()"},
    {"_ZN6Entity17SetAIStateMachineEP12StateMachine", "Entity::SetAIStateMachine"},
    {"_ZNK6Entity17GetAIStateMachineEv", "Entity::GetAIStateMachine"},
    {"_ZN6Entity10FromObjectEP6Object", "Entity::FromObject"},
    {"_ZN6Object15GetScriptObjectEv", "Object::GetScriptObject"},
};

const Symbol kHidden[] = {
    {"_ZN6Entity6UpdateEf", "Entity::Update(float)"},
    {"_ZN6Object6UpdateEf", "Object::Update(float)"},
    {"_ZN5World9AddObjectEiP6Object", "World::AddObject"},
    {"_ZN10MeshObject8LoadMeshEPKc", "MeshObject::LoadMesh"},
};

TEST(AiExports, HostsReachTheStateMachineClassesAndTheEntitysHookOnly)
{
    LoadedEngine engine;
    ASSERT_NE(engine.Handle(), nullptr);
    for (const Symbol& symbol : kExported) EXPECT_NE(dlsym(engine.Handle(), symbol.mangled), nullptr) << symbol.meaning;
    for (const Symbol& symbol : kHidden) EXPECT_EQ(dlsym(engine.Handle(), symbol.mangled), nullptr) << symbol.meaning;
}

} // namespace
