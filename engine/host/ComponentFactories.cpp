/*
 * Maps each component type to the function that creates it. The window, sound and renderer
 * factories read their void parameter: a null window parameter gives a memory window, and the
 * renderer and sound parameters are backend names read as text, with null read as an empty name.
 * The network factory always reports an error and returns null, and the renderer factory registers
 * its two built-in backends the first time it runs.
 */
#include "host/ComponentFactories.h"

#include "core/Error.h"
#include "platform/DirectSoundManager.h"
#include "platform/InputManager.h"
#include "platform/MemoryWindow.h"
#include "platform/X11Window.h"
#include "render/Console.h"
#include "render/Direct3DRenderer.h"
#include "render/Interface.h"
#include "render/OpenGLRenderer.h"
#include "render/Renderer.h"
#include "render/RendererRegistry.h"
#include "render/ShadowManager.h"
#include "render/TextRenderer.h"
#include "world/Camera.h"
#include "world/World.h"

#include <strings.h>

namespace {

// A null parameter reads as the empty string, so error messages and name comparisons never receive
// a null pointer.
const char* ParamText(void* param) { return param != nullptr ? static_cast<const char*>(param) : ""; }

// param is the host's X window id; without one the window is a memory window.
EngineComponent* CreateWindowComponent(void* param)
{
    // An X window id is only forwarded when one is given; otherwise an off-screen memory window is
    // made.
    if (param == nullptr) return new MemoryWindow();
    return X11Window::Create(param);
}
EngineComponent* CreateInputComponent(void*) { return InputManager::Create(); }
EngineComponent* CreateWorldComponent(void*) { return new World(); }
EngineComponent* CreateCameraComponent(void*) { return Camera::Create(); }
EngineComponent* CreateShadowComponent(void*) { return new ShadowManager(); }
EngineComponent* CreateInterfaceComponent(void*) { return new Interface(); }
EngineComponent* CreateConsoleComponent(void*) { return new Console(); }
EngineComponent* CreateTextComponent(void*) { return new TextRenderer(); }

EngineComponent* CreateNetworkComponent(void* param)
{
    BaseError(ERROR_FAILED, "'%s' unknown network api type", ParamText(param));
    return nullptr;
}

EngineComponent* CreateRendererComponent(void* param)
{
    // Registered on first use: the registry needs no initialisation when the library loads.
    static bool s_builtInBackendsRegistered = false;
    // Both backends are registered on the first call, before the flag is set, so the lookup in
    // CreateRenderer can already find either name.
    if (!s_builtInBackendsRegistered) RegisterRenderBackend("OPENGL", CreateOpenGLBackend);
    if (!s_builtInBackendsRegistered) RegisterRenderBackend("DIRECT3D", CreateDirect3DBackend);
    s_builtInBackendsRegistered = true;
    return Renderer::CreateRenderer(ParamText(param));
}

EngineComponent* CreateSoundComponent(void* param)
{
    const char* backend = ParamText(param);
    // The name is compared without regard to case, so "directsound" is accepted too; any other
    // name, including an empty one, is refused.
    if (strcasecmp(backend, "DIRECTSOUND") != 0) {
        BaseError(ERROR_FAILED, "'%s' unknown sound api type", backend);
        return nullptr;
    }
    return DirectSoundManager::Create();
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
    // Reached only for a value that none of the enumerators above matches; the caller gets no
    // factory.
    return nullptr;
}
