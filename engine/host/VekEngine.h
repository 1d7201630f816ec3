#pragma once

#include <vek/Engine.h>
#include <vek/Export.h>
#include "host/ComponentDescriptor.h"
#include "core/LinkedList.h"
#include "script/EngineServices.h"
#include "script/PropertyTable.h"
#include <vek/Value.h>

#include <memory>

class CommandTree;
class EngineComponent;
class ProfileScope;
class TextBindingTable;

// A loaded script waiting for its time to run out.
struct DelayedScript {
    CommandTree* script = nullptr;  // owned by the resource manager
    float secondsLeft = 0.0f;
};

// The one engine object of the library. Hosts see it only as an Engine (its first base, so
// the host's pointer is the object's); the rooms below reach it as their EngineServices.
class VekEngine final : public Engine, public EngineServices {
public:
    static VEK_API Engine* CreateInstance();
    static VEK_API void DeleteInstance();
    static VEK_API EngineComponent* GetComponent(EngineComponentType type);
    static VekEngine* Instance();

    // The host interface.
    void WindowResized(int width, int height) override;
    void Quit(int requested) override;
    EngineState Update(float seconds) override;
    EngineState Tick() override;
    void Draw(Renderer* renderer) override;
    void Activate(int active) override;
    EngineComponent* CreateComponent(EngineComponentType type, void* param) override;
    void RemoveComponent(EngineComponentType type) override;
    void SetContentDirectory(const char* directory) override;
    ERROR_CODE RunScript(const char* file) override;
    ERROR_CODE ExecuteScript(const char* text) override;
    void SetVariableFloat(int index, float value) override;
    void SetVariableInt(int index, int value) override;
    void SetVariableString(int index, const char* text) override;
    void SetVariableVector4(int index, const VECTOR4& value) override;
    void SetVariableVector3(int index, const VECTOR3& value) override;
    void SetVariable(int index, const VALUE& value) override;
    VALUE* GetVariable(int index) override;
    void RegisterObjectType(const char* name, ObjectTypeInfo* type) override;
    void SetLogCallback(LogCallback callback) override;
    void SetProgressCallback(ProgressCallback callback) override;
    int GetAutoFeatureScaling() override;

    // The engine's own command handler: runs script roots, delayed scripts, text bindings.
    ERROR_CODE ExecuteCommand(CommandTree* command);

    EngineState State() const override { return m_state; }
    unsigned FrameCount() const { return m_frameCount; }
    float TotalSeconds() const { return m_totalSeconds; }
    void ReportProgress(float fraction) const override;
    // Replaces a slot's factory; lets tests plug in components of their own.
    void SetComponentFactory(EngineComponentType type, ComponentFactory factory);

    // A component is running while its Update or Draw runs or a script block executes on
    // it; RemoveComponent (and so CreateComponent of its slot) refuses to remove it then.
    void BeginRunning(const EngineComponent* component) override;
    void EndRunning(const EngineComponent* component) override;
    bool IsRunning(EngineComponentType type) const;
    // Removes the component now, or, while it is running, as soon as it stops running.
    void RemoveComponentWhenIdle(EngineComponentType type) override;
    // Runs a block of commands on a component, which is running meanwhile.
    void ExecuteOnComponent(EngineComponent* component, LinkedList<CommandTree>* commands) override;

    static bool DrawSceneGraph();
    static bool InactiveUpdate();

private:
    VekEngine();
    ~VekEngine();

    EngineComponent* ComponentInSlot(EngineComponentType type) const override;
    bool DrawsSceneGraph() const override;

    static void ForwardLogMessage(const char* text, bool toConsole);
    static VALUE* LookUpVariable(int index);
    static void FailOnSeriousError();

    VALUE* variable(int index);
    void notifyComponents(EngineComponent* component, int added);
    void runDelayedScripts(float seconds);
    float measureFrameTime();

    // Dispatch of ExecuteCommand by number of values.
    ERROR_CODE executeWithoutValues(CommandTree* command, bool& handled);
    ERROR_CODE executeWithOneValue(CommandTree* command, bool& handled);
    ERROR_CODE executeWithTwoValues(CommandTree* command, bool& handled);
    ERROR_CODE executeWithMoreValues(CommandTree* command, bool& handled);
    ERROR_CODE createFont(CommandTree* command);
    ERROR_CODE executeLoadedScript(const char* file);
    ERROR_CODE delayScript(const char* file, float seconds);
    void executeOnNewComponent(CommandTree* command, const char* typeName, void* param);

    int m_busy = 0;
    VALUE m_variables[HOST_VARIABLE_COUNT];
    ComponentDescriptor* m_descriptors[ENGINE_COMPONENT_COUNT] = {};
    EngineComponent* m_components[ENGINE_COMPONENT_COUNT] = {};
    int m_running[ENGINE_COMPONENT_COUNT] = {};
    int m_removeWhenIdle[ENGINE_COMPONENT_COUNT] = {};
    unsigned m_frameCount = 0;
    float m_totalSeconds = 0.0f;
    ProfileScope* m_profileScope = nullptr;
    LogCallback m_logCallback = nullptr;
    ProgressCallback m_progressCallback = nullptr;
    EngineState m_state = ENGINE_ACTIVE;
    int m_autoFeatureScaling = 0;
    PropertyTable m_properties;
    LinkedList<DelayedScript> m_delayedScripts;
    TextBindingTable* m_textBindings = nullptr;
    int m_scriptDepth = 0;
};

extern "C" {
VEK_API Engine* GetVekInstance();
VEK_API Engine* GetEngineInstance();
VEK_API Engine* CreateEngineInstance();
VEK_API void DeleteEngineInstance();
VEK_API void VekSetFilePrompt(FilePromptFunction prompt);
}
