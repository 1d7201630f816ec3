/*
 * Keeps the one installed engine in a file-local pointer. The static accessors check it for null
 * and forward to the engine's virtual slot and property hooks.
 */
#include "script/EngineServices.h"

namespace {

EngineServices* g_services = nullptr;

} // namespace

EngineServices* EngineServices::Instance() { return g_services; }

EngineComponent* EngineServices::GetComponent(EngineComponentType type)
{
    return g_services != nullptr ? g_services->ComponentInSlot(type) : nullptr;
}

bool EngineServices::DrawSceneGraph() { return g_services != nullptr && g_services->DrawsSceneGraph(); }

void EngineServices::Install(EngineServices* services) { g_services = services; }
