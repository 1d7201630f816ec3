/*
 * Implements the library's single engine. The constructor records itself in g_instance, installs
 * the log, variable-lookup and serious-error hooks and gives each listed slot a component
 * descriptor; the destructor removes the components and undoes those hooks. Components sit in a
 * fixed slot array. Update and Draw visit the slots in order and bracket each call with
 * BeginRunning and EndRunning, so RemoveComponent refuses to delete a component in mid-call, and
 * RemoveComponentWhenIdle postpones the removal until the last run ends. Update also counts down
 * delayed scripts and adds to the frame statistics that the destructor logs.
 */
#include "host/VekEngine.h"

#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "core/FilePrompt.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include "core/TextBuffer.h"
#include "core/TickCounter.h"
#include "host/ComponentFactories.h"
#include "host/TextBindingTable.h"
#include "script/CommandTree.h"
#include "script/ConsoleComponent.h"
#include "script/EngineComponent.h"
#include "script/HostVariables.h"
#include "script/ResourceManager.h"
#include "world/ObjectTypeRegistry.h"

#include <cstdio>
#include <cstring>

namespace {

// Set by the constructor and cleared by the destructor; the static hooks check it for null, so a
// hook that fires with no engine does nothing.
VekEngine* g_instance = nullptr;

// The engine's two properties live library-wide so that any code can read them.
int g_drawSceneGraph = 0;
int g_inactiveUpdate = 0;

// The previous tick reading of Tick's frame timing.
bool g_hasPreviousTick = false;
// Kept outside the instance; the destructor resets g_hasPreviousTick, so the first frame of a
// later engine measures 0 seconds rather than the gap since the old engine's last tick.
std::uint32_t g_previousTick = 0;

ContainerPool<DelayedScript>& DelayedScriptPool()
{
    static ContainerPool<DelayedScript> pool("DelayedScript");
    return pool;
}

// Per-frame scopes around each component's Update and Draw.
constexpr int kComponentScopeLevel = 2;

// The component's scope name ("TestWorld::Update"), formatted only when that scope is measured
// so that unprofiled frames pay nothing for it.
const char* ComponentScopeName(char (&buffer)[64], const EngineComponent& component, const char* pass)
{
    // Below profiler level 2 the scope is not measured, so it gets an empty name and snprintf is
    // skipped.
    if (kComponentScopeLevel > Profiler::Level()) return "";
    // snprintf truncates to 63 characters plus the terminator, so a long class name cannot overrun
    // the buffer.
    std::snprintf(buffer, sizeof buffer, "%s::%s", component.ClassName(), pass);
    return buffer;
}

constexpr char kFinishedScript[] = "-------------------------------- FINISHED SCRIPT ------------\n\n";

// The largest window side a host may report; larger sizes are no window's.
constexpr int kLargestWindowSide = 16384;

} // namespace

// The constructor stores itself in g_instance, so the result of new need not be kept; a second
// call returns the engine that already exists.
Engine* VekEngine::CreateInstance()
{
    if (g_instance == nullptr) new VekEngine();
    return g_instance;
}

// Deleting null does nothing, so this is harmless when no engine exists.
void VekEngine::DeleteInstance() { delete g_instance; }

VekEngine* VekEngine::Instance() { return g_instance; }

EngineComponent* VekEngine::GetComponent(EngineComponentType type)
{
    // The unsigned cast turns a negative type into a huge value, so one comparison rejects both
    // below 0 and at or above the count.
    if (g_instance == nullptr || static_cast<unsigned>(type) >= ENGINE_COMPONENT_COUNT) return nullptr;
    return g_instance->m_components[type];
}

bool VekEngine::DrawSceneGraph() { return g_drawSceneGraph != 0; }
bool VekEngine::InactiveUpdate() { return g_inactiveUpdate != 0; }

EngineComponent* VekEngine::ComponentInSlot(EngineComponentType type) const
{
    return static_cast<unsigned>(type) < ENGINE_COMPONENT_COUNT ? m_components[type] : nullptr;
}

bool VekEngine::DrawsSceneGraph() const { return g_drawSceneGraph != 0; }

VekEngine::VekEngine() : m_delayedScripts(&DelayedScriptPool())
{
    if (g_instance != nullptr) FatalError(ERROR_FAILED, "Engine already instanciated");
    g_instance = this;
    Install(this);
    Vek::Log::SetSink(&VekEngine::ForwardLogMessage);
    SetHostVariableLookup(&VekEngine::LookUpVariable);
    SetSeriousErrorHandler(&VekEngine::FailOnSeriousError);

    g_drawSceneGraph = 0;
    g_inactiveUpdate = 0;
    // The properties point at the library-wide ints, so a script that sets them changes what
    // DrawSceneGraph and InactiveUpdate report.
    m_properties.Add("draw_scenegraph", &g_drawSceneGraph, PROPERTY_BOOL, 0);
    m_properties.Add("inactive_update", &g_inactiveUpdate, PROPERTY_BOOL, 0);

    // SetComponentFactory and CreateComponent dereference m_descriptors[type] without a null
    // check, so each valid slot must have a descriptor built here.
    constexpr EngineComponentType kDescriptorOrder[ENGINE_COMPONENT_COUNT] = {
        WINDOW, INPUT, NETWORKMANAGER, WORLD, CAMERA, RENDERER,
        INTERFACE, CONSOLE, TEXTRENDERER, SHADOWMANAGER, SOUNDMANAGER,
    };
    for (EngineComponentType type : kDescriptorOrder) {
        auto* descriptor = new ComponentDescriptor();
        CopyText(descriptor->name, ComponentTypeName(type));
        descriptor->factory = DefaultComponentFactory(type);
        m_descriptors[type] = descriptor;
    }

    m_textBindings = new TextBindingTable();
    m_profileScope = new ProfileScope(0, "VekEngine");
    Vek::Log::Message(Vek::LOG_LOW, "VekEngine initialized.\n");
}

VekEngine::~VekEngine()
{
    Vek::Log::Message(Vek::LOG_MEDIUM, "\nVekEngine being destroyed...\n");
    // Removes the components in slot order; each removal notifies the components still present.
    for (int slot = 0; slot < ENGINE_COMPONENT_COUNT; ++slot) RemoveComponent(static_cast<EngineComponentType>(slot));
    for (ComponentDescriptor*& descriptor : m_descriptors) {
        delete descriptor;
        descriptor = nullptr;
    }
    // Runs once every component is gone.
    ResourceManager::Cleanup();
    Vek::Log::Message(Vek::LOG_MEDIUM, "VekEngine destroyed.\n");
    // For example, 600 frames over 10.0 seconds are logged as an average of 60.00.
    const double frames = static_cast<double>(m_frameCount);
    const double seconds = static_cast<double>(m_totalSeconds);
    // No time measured (no frames, or frames of no length) has no rate: 0, not a division by 0.
    const double average = seconds > 0.0 ? frames / seconds : 0.0;
    Vek::Log::Message(Vek::LOG_LOW, "\n%u frames in %.2f seconds (Average FPS: %.2f)\n", m_frameCount, seconds,
                      average);

    delete m_profileScope;
    delete m_textBindings;
    // Cleared only after the bindings and profile scope are deleted; from here on, hooks such as
    // ForwardLogMessage return at once, even before their installers are reset below.
    g_instance = nullptr;
    Install(nullptr);
    m_delayedScripts.Clear();
    Vek::Log::SetSink(nullptr);
    SetHostVariableLookup(nullptr);
    SetSeriousErrorHandler(nullptr);
    // Reset so that a later engine's first Tick does not measure against this engine's last
    // reading.
    g_hasPreviousTick = false;
}

// A console leaves its slot before it is destroyed, so the log never reaches one going away.
void VekEngine::ForwardLogMessage(const char* text, bool toConsole)
{
    if (g_instance == nullptr) return;
    // The slot is read on every call, so a console that has left its slot stops receiving lines at
    // once.
    EngineComponent* console = g_instance->m_components[CONSOLE];
    if (toConsole && console != nullptr) static_cast<ConsoleComponent*>(console)->AddLine(text);
    // The host callback gets every message, whether or not it was meant for the console.
    if (g_instance->m_logCallback != nullptr) g_instance->m_logCallback(text);
}

VALUE* VekEngine::LookUpVariable(int index) { return g_instance != nullptr ? g_instance->variable(index) : nullptr; }

void VekEngine::FailOnSeriousError()
{
    // Quit(0) sets ENGINE_FAILED, so a serious error ends the run as a failure rather than a
    // requested quit.
    if (g_instance != nullptr) g_instance->Quit(0);
}

// --- Components ---------------------------------------------------------------------------

void VekEngine::SetComponentFactory(EngineComponentType type, ComponentFactory factory)
{
    // Takes effect at the next CreateComponent of that slot; a component already in the slot is
    // left as it is.
    if (static_cast<unsigned>(type) < ENGINE_COMPONENT_COUNT) m_descriptors[type]->factory = factory;
}

void VekEngine::notifyComponents(EngineComponent* component, int added)
{
    for (EngineComponent* present : m_components) {
        // The component itself is in m_components during both notifications (added after it is
        // stored, removed before it is cleared), so it is notified of its own arrival and removal
        // too.
        if (present != nullptr) present->ComponentNotification(component, added);
    }
}

void VekEngine::BeginRunning(const EngineComponent* component)
{
    const EngineComponentType slot = component->ComponentType();
    // A counter rather than a flag, so nested runs balance, such as a script block executed on a
    // component during its own Update.
    if (static_cast<unsigned>(slot) < ENGINE_COMPONENT_COUNT) ++m_running[slot];
}

void VekEngine::EndRunning(const EngineComponent* component)
{
    const EngineComponentType slot = component->ComponentType();
    // An EndRunning with no matching BeginRunning is ignored instead of taking the count below 0.
    if (static_cast<unsigned>(slot) >= ENGINE_COMPONENT_COUNT || m_running[slot] == 0) return;
    --m_running[slot];
    // Carries out a removal that RemoveComponentWhenIdle queued, once the last nested run ends and
    // only if the slot still holds this component.
    if (m_running[slot] == 0 && m_removeWhenIdle[slot] != 0 && m_components[slot] == component) RemoveComponent(slot);
}

void VekEngine::RemoveComponentWhenIdle(EngineComponentType type)
{
    if (static_cast<unsigned>(type) >= ENGINE_COMPONENT_COUNT || m_components[type] == nullptr) return;
    // While it is running, the flag defers the removal to EndRunning; otherwise the component is
    // removed now.
    if (m_running[type] > 0) m_removeWhenIdle[type] = 1;
    else RemoveComponent(type);
}

bool VekEngine::IsRunning(EngineComponentType type) const
{
    return static_cast<unsigned>(type) < ENGINE_COMPONENT_COUNT && m_running[type] > 0;
}

void VekEngine::ExecuteOnComponent(EngineComponent* component, LinkedList<CommandTree>* commands)
{
    BeginRunning(component);
    // The running count stays raised while the commands execute, so they cannot delete the
    // component they run on.
    component->ExecuteCommandTrees(commands);
    EndRunning(component);
}

EngineComponent* VekEngine::CreateComponent(EngineComponentType type, void* param)
{
    if (static_cast<unsigned>(type) >= ENGINE_COMPONENT_COUNT) {
        BaseError(ERROR_INVALID_ARGUMENT, "CreateComponent type %d not valid (0 to %d)", static_cast<int>(type),
                  ENGINE_COMPONENT_COUNT - 1);
        return nullptr;
    }
    // Empties the slot first, so the old component is gone before the factory builds the new one.
    RemoveComponent(type);
    if (m_components[type] != nullptr) return nullptr;  // still running: the removal was refused
    const ComponentDescriptor& descriptor = *m_descriptors[type];
    Vek::Log::Message(Vek::LOG_LOW, "Creating %s component...\n", descriptor.name);
    // Receives the caller's param untouched; may return null on failure.
    EngineComponent* component = descriptor.factory(param);
    if (component == nullptr) {
        BaseError(ERROR_FAILED, "Creating %s component failed", descriptor.name);
        return nullptr;
    }
    Vek::Log::Message(Vek::LOG_LOW, "Added component %s.\n", component->ClassName());
    // The component goes into the slot it reports, not necessarily the one requested: a factory
    // for CONSOLE that returns a WINDOW component fills the WINDOW slot.
    const EngineComponentType slot = component->ComponentType();
    if (static_cast<unsigned>(slot) >= ENGINE_COMPONENT_COUNT) {
        BaseError(ERROR_FAILED, "Creating %s component failed", descriptor.name);
        delete component;
        return nullptr;
    }
    // A component that claims an occupied slot replaces the one there.
    if (m_components[slot] != nullptr) RemoveComponent(slot);
    // The occupant was running, so the removal was refused; the new component is deleted without
    // ever being notified.
    if (m_components[slot] != nullptr) {
        delete component;
        return nullptr;
    }
    m_components[slot] = component;
    Vek::Log::Message(Vek::LOG_MEDIUM, "\tnotifying other components...\n");
    notifyComponents(component, 1);
    return component;
}

void VekEngine::RemoveComponent(EngineComponentType type)
{
    if (static_cast<unsigned>(type) >= ENGINE_COMPONENT_COUNT) return;
    EngineComponent* component = m_components[type];
    if (component == nullptr) return;
    // Deleting a component under its own running loop would pull the floor from under it.
    if (m_running[type] > 0) {
        BaseError(ERROR_FAILED, "cannot remove the %s component while it is running", ComponentTypeName(type));
        return;
    }
    Vek::Log::Message(Vek::LOG_LOW, "Removing component %s...\n", component->ClassName());
    Vek::Log::Message(Vek::LOG_MEDIUM, "\tnotifying other components...\n");
    // The others, and the leaving component itself, are told while the slot still holds it.
    notifyComponents(component, 0);
    m_components[type] = nullptr;
    // Clears any removal still queued, so a later component in this slot is not removed when its
    // first run ends.
    m_removeWhenIdle[type] = 0;
    delete component;
}

// --- State ----------------------------------------------------------------------------------

void VekEngine::Quit(int requested) { m_state = requested != 0 ? ENGINE_QUIT : ENGINE_FAILED; }

void VekEngine::Activate(int active)
{
    if (active != 0) {
        // An unchanged state returns early, so components are activated or deactivated only on a
        // real change.
        if (m_state == ENGINE_ACTIVE) return;
        m_state = ENGINE_ACTIVE;
        Vek::Log::Message(Vek::LOG_MEDIUM, "Engine reactivated...\n");
    } else {
        if (m_state == ENGINE_INACTIVE) return;
        m_state = ENGINE_INACTIVE;
        Vek::Log::Message(Vek::LOG_MEDIUM, "Engine deactivated...\n");
    }
    for (EngineComponent* component : m_components) {
        if (component != nullptr) component->Activate(active);
    }
}

void VekEngine::WindowResized(int width, int height)
{
    Vek::Log::Message(Vek::LOG_MEDIUM, "CALLED: VekEngine::WindowResized(%dx%d)\n", width, height);
    // For example, 20000x600 or -1x600 is rejected and changes nothing.
    if (width < 0 || width > kLargestWindowSide || height < 0 || height > kLargestWindowSide) {
        BaseError(ERROR_INVALID_ARGUMENT, "WindowResized %dx%d not valid (0 to %d)", width, height, kLargestWindowSide);
        return;
    }
    // A size with a zero side, such as 0x600, deactivates the engine without passing the size on
    // to the components.
    if (width == 0 || height == 0) {
        Activate(0);
        return;
    }
    for (EngineComponent* component : m_components) {
        if (component != nullptr) component->WindowResized(width, height);
    }
    // Any non-zero size passes the range check above and reactivates the engine after the
    // components have the new size.
    Activate(1);
}

// --- Frames ---------------------------------------------------------------------------------

float VekEngine::measureFrameTime()
{
    const std::uint32_t now = TickCount();
    float seconds = 0.0f;
    // Unsigned subtraction survives the counter wrapping: a previous reading of 0xFFFFFF00 and a
    // current one of 0x100 differ by 512, giving 0.512 seconds.
    if (g_hasPreviousTick) seconds = static_cast<float>(now - g_previousTick) * 0.001f;
    // A gap over 2 seconds, such as 2500 ticks giving 2.5, counts as a frame of 0 seconds.
    if (seconds > 2.0f) seconds = 0.0f;
    g_previousTick = now;
    g_hasPreviousTick = true;
    return seconds;
}

EngineState VekEngine::Tick()
{
    // A Tick during Update returns the state without taking a tick reading.
    if (m_busy != 0) return m_state;
    return Update(measureFrameTime());
}

EngineState VekEngine::Update(float seconds)
{
    if (m_busy != 0) return m_state;
    // While inactive, frames are skipped unless the inactive_update property is set.
    if (m_state == ENGINE_INACTIVE && g_inactiveUpdate == 0) return m_state;
    // Makes Update and Tick calls made from inside this frame return the state at once instead of
    // running a nested frame.
    m_busy = 1;
    {
        ProfileScope updateScope(1, "VekEngine::Update");
        for (EngineComponent* component : m_components) {
            if (component == nullptr) continue;
            char scopeName[64];
            ProfileScope componentScope(kComponentScopeLevel, ComponentScopeName(scopeName, *component, "Update"));
            Vek::Log::Message(Vek::LOG_HIGH, "Updating %s...\n", component->ClassName());
            BeginRunning(component);
            component->Update(seconds);
            EndRunning(component);
        }
        // Runs after every component has updated, and with the same frame time.
        runDelayedScripts(seconds);
        ++m_frameCount;
        m_totalSeconds += seconds;
        // Cleared only after the delayed scripts have run, so they cannot start a nested frame
        // either.
        m_busy = 0;
    }
    return m_state;
}

void VekEngine::runDelayedScripts(float seconds)
{
    // Only the entries present when the pass starts are due in it: a script that delays
    // itself again waits for the next pass instead of running in a loop within this one.
    Container<DelayedScript>* last = m_delayedScripts.Last();
    Container<DelayedScript>* node = m_delayedScripts.First();
    while (node != nullptr) {
        // The successor is taken before Remove can unlink the node; stopping at last keeps entries
        // appended during the pass for the next one.
        Container<DelayedScript>* next = node == last ? nullptr : node->next;
        // For example, 0.5 seconds left and a frame of 0.6 leave -0.1, which is due; a value of
        // exactly 0 waits for the next pass.
        node->item.secondsLeft -= seconds;
        if (node->item.secondsLeft < 0.0f) {
            CommandTree* script = node->item.script;
            // The entry leaves the list before its script runs, so a script that delays itself
            // again adds a fresh entry rather than keeping this one.
            m_delayedScripts.Remove(node);
            ExecuteCommand(script);
        }
        node = next;
    }
}

void VekEngine::Draw(Renderer* renderer)
{
    // Drawing happens only while active; the inactive_update property has no effect here.
    if (m_state != ENGINE_ACTIVE) return;
    ProfileScope drawScope(1, "VekEngine::Draw");
    for (EngineComponent* component : m_components) {
        if (component == nullptr) continue;
        char scopeName[64];
        ProfileScope componentScope(kComponentScopeLevel, ComponentScopeName(scopeName, *component, "Draw"));
        Vek::Log::Message(Vek::LOG_HIGH, "Drawing %s...\n", component->ClassName());
        BeginRunning(component);
        component->Draw(renderer);
        EndRunning(component);
    }
}

// --- Scripts --------------------------------------------------------------------------------

void VekEngine::SetContentDirectory(const char* directory) { ContentDirectoryStack::Push(OrEmpty(directory)); }

ERROR_CODE VekEngine::RunScript(const char* file)
{
    file = OrEmpty(file);
    CommandTree* script = nullptr;
    const ERROR_CODE loaded = ResourceManager::LoadScript(file, &script);
    if (loaded != ERROR_NONE) return BaseError(loaded, "Could not load script '%s'", file);
    const ERROR_CODE result = ExecuteCommand(script);
    Vek::Log::Message(Vek::LOG_MEDIUM, kFinishedScript);
    return result;
}

ERROR_CODE VekEngine::ExecuteScript(const char* text)
{
    text = OrEmpty(text);
    Vek::Log::Message(Vek::LOG_MEDIUM, "Executing script: '%s'...\n", text);
    // A local tree, so the parsed script lasts only for this call.
    CommandTree script;
    const ERROR_CODE parsed = script.Parse(text, static_cast<int>(std::strlen(text)));
    // A parse error returns without executing any of the script.
    if (parsed != ERROR_NONE) return parsed;
    const ERROR_CODE result = ExecuteCommand(&script);
    Vek::Log::Message(Vek::LOG_MEDIUM, kFinishedScript);
    return result;
}

// --- Host variables -------------------------------------------------------------------------

VALUE* VekEngine::variable(int index)
{
    // The same unsigned check: -1 and HOST_VARIABLE_COUNT are both rejected with null.
    if (static_cast<unsigned>(index) >= HOST_VARIABLE_COUNT) return nullptr;
    return &m_variables[index];
}

void VekEngine::SetVariableFloat(int index, float value)
{
    // Out-of-range indexes are ignored without an error.
    if (VALUE* stored = variable(index)) stored->SetFloat(value);
}

void VekEngine::SetVariableInt(int index, int value)
{
    if (VALUE* stored = variable(index)) stored->SetInt(value);
}

void VekEngine::SetVariableString(int index, const char* text)
{
    if (VALUE* stored = variable(index)) stored->SetString(OrEmpty(text));
}

void VekEngine::SetVariableVector4(int index, const VECTOR4& value)
{
    if (VALUE* stored = variable(index)) stored->SetVector(value);
}

void VekEngine::SetVariableVector3(int index, const VECTOR3& value)
{
    // The fourth component is set to 0.
    if (VALUE* stored = variable(index)) stored->SetVector(VECTOR4(value, 0.0f));
}

void VekEngine::SetVariable(int index, const VALUE& value)
{
    if (VALUE* stored = variable(index)) *stored = value;
}

VALUE* VekEngine::GetVariable(int index) { return variable(index); }

// --- Host hooks -----------------------------------------------------------------------------

void VekEngine::RegisterObjectType(const char* name, ObjectTypeInfo* type)
{
    if (name == nullptr || type == nullptr) {
        // OrEmpty lets the message be formatted when the name is null.
        BaseError(ERROR_INVALID_ARGUMENT, "RegisterObjectType '%s' needs a name and a type record", OrEmpty(name));
        return;
    }
    ObjectTypeRegistry::Register(name, type);
}

void VekEngine::SetLogCallback(LogCallback callback) { m_logCallback = callback; }

void VekEngine::SetProgressCallback(ProgressCallback callback) { m_progressCallback = callback; }

void VekEngine::ReportProgress(float fraction) const
{
    // Without a callback, progress reports do nothing.
    if (m_progressCallback != nullptr) m_progressCallback(fraction);
}

int VekEngine::GetAutoFeatureScaling() { return m_autoFeatureScaling; }

// --- Exports --------------------------------------------------------------------------------

Engine* GetVekInstance() { return g_instance; }
// The extern "C" exports; the two getters return null while no engine exists.
Engine* GetEngineInstance() { return g_instance; }
Engine* CreateEngineInstance() { return VekEngine::CreateInstance(); }
void DeleteEngineInstance() { VekEngine::DeleteInstance(); }
void VekSetFilePrompt(FilePromptFunction prompt) { SetFilePrompt(prompt); }
