// The host's AI module: built against the engine's public header only and loaded after the
// engine, whose exported classes and accessors it uses.
#include "PatrolMachine.h"

#include "world/SceneNode.h"

#include <cstdio>

namespace {

PatrolMachine* g_machine = nullptr;

} // namespace

// Gives the object a script last exposed a patrol machine; 0 when it is not an entity.
extern "C" __attribute__((visibility("default"))) int PatrolAttach()
{
    Entity* entity = Entity::FromObject(Object::GetScriptObject());
    if (entity == nullptr) return 0;
    delete g_machine;
    g_machine = new PatrolMachine(*entity);
    entity->SetAIStateMachine(g_machine);
    return entity->GetAIStateMachine() == g_machine ? 1 : 0;
}

// Writes the transitions taken so far and where the entity stands.
extern "C" __attribute__((visibility("default"))) void PatrolReport(char* text, int capacity)
{
    if (g_machine == nullptr || capacity <= 0) return;
    const VECTOR3 at = g_machine->Walker().GetSceneNode() != nullptr ? g_machine->Walker().GetSceneNode()->GetLocalPosition()
                                                                     : VECTOR3_ZERO;
    std::snprintf(text, static_cast<std::size_t>(capacity), "%s%s at x %.2f\n", g_machine->Journey().c_str(),
                  g_machine->Walker().Name(), static_cast<double>(at.x));
}

// Deletes the machine; the entity's safe reference lets go of it. Returns 1 when the entity
// no longer holds a machine.
extern "C" __attribute__((visibility("default"))) int PatrolDelete()
{
    if (g_machine == nullptr) return 0;
    Entity& entity = g_machine->Walker();
    delete g_machine;
    g_machine = nullptr;
    return entity.GetAIStateMachine() == nullptr ? 1 : 0;
}
