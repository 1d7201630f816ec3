/*
 * Maps each engine component slot to a factory. Only the world and renderer factories can return a
 * component; the others report ERROR_FAILED and return null.
 */
#include "core/ComponentFactories.h"

#include "core/Error.h"
#include "render/Renderer.h"
#include "world/World.h"

#include <strings.h>

namespace {

// A null parameter reads as the empty string, so the factories can name it in messages and compare
// it.
const char* ParamText(void* param) { return param != nullptr ? static_cast<const char*>(param) : ""; }

// The subsystems behind these slots are not part of this build yet: say so instead of
// pretending, and let the engine report the failed creation.
EngineComponent* Unavailable(const char* name)
{
    BaseError(ERROR_FAILED, "%s component is not available in this build", name);
    return nullptr;
}

EngineComponent* CreateWindowComponent(void*) { return Unavailable("WINDOW"); }
EngineComponent* CreateInputComponent(void*) { return Unavailable("INPUT"); }
EngineComponent* CreateWorldComponent(void*) { return new World(); }
EngineComponent* CreateCameraComponent(void*) { return Unavailable("CAMERA"); }
EngineComponent* CreateShadowComponent(void*) { return Unavailable("SHADOWMANAGER"); }
EngineComponent* CreateInterfaceComponent(void*) { return Unavailable("INTERFACE"); }
EngineComponent* CreateConsoleComponent(void*) { return Unavailable("CONSOLE"); }
EngineComponent* CreateTextComponent(void*) { return Unavailable("TEXTRENDERER"); }

EngineComponent* CreateNetworkComponent(void* param)
{
    // Always fails, naming whatever API text was passed.
    BaseError(ERROR_FAILED, "'%s' unknown network api type", ParamText(param));
    return nullptr;
}

EngineComponent* CreateRendererComponent(void* param)
{
    // The parameter names the renderer backend to create.
    return Renderer::CreateRenderer(ParamText(param));
}

EngineComponent* CreateSoundComponent(void* param)
{
    const char* backend = ParamText(param);
    // The name is compared ignoring case, so "directsound" also passes this check. Even then the
    // slot is unavailable.
    if (strcasecmp(backend, "DIRECTSOUND") != 0) {
        BaseError(ERROR_FAILED, "'%s' unknown sound api type", backend);
        return nullptr;
    }
    return Unavailable("SOUNDMANAGER");
}

} // namespace

ComponentFactory DefaultComponentFactory(EngineComponentType type)
{
    switch (type) {
    case WINDOW: return CreateWindowComponent;
    case INPUT: return CreateInputComponent;
    case NETWORKMANAGER: return CreateNetworkComponent;
    case WORLD: return CreateWorldComponent;
    case CAMERA: return CreateCameraComponent;
    case RENDERER: return CreateRendererComponent;
    case SHADOWMANAGER: return CreateShadowComponent;
    case INTERFACE: return CreateInterfaceComponent;
    case CONSOLE: return CreateConsoleComponent;
    case TEXTRENDERER: return CreateTextComponent;
    case SOUNDMANAGER: return CreateSoundComponent;
    }
    // A type with no case falls through to a null factory.
    return nullptr;
}
