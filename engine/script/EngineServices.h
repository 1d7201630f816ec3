#pragma once

#include <vek/EngineTypes.h>
#include <vek/ErrorCode.h>
#include <vek/Vector3.h>

template <typename T>
class LinkedList;
class CommandTree;
class EngineComponent;
class Renderer;
struct VALUE;

// What the rooms below the engine object ask of it: the components in their slots, scripts,
// host variables, the running marks that keep a component alive under its own loop, and the
// engine's state and settings. The engine installs itself while it exists; code that runs
// without one (tools, unit tests of a single room) finds no instance.
class EngineServices {
public:
    static EngineServices* Instance();
    // The component in slot type, or null without an engine, for an empty slot or a type
    // outside 0 to 10.
    static EngineComponent* GetComponent(EngineComponentType type);
    // The engine property draw_scenegraph; false without an engine.
    static bool DrawSceneGraph();

    virtual EngineState State() const = 0;
    virtual ERROR_CODE RunScript(const char* file) = 0;
    virtual ERROR_CODE ExecuteScript(const char* text) = 0;
    virtual void SetVariable(int index, const VALUE& value) = 0;
    virtual void SetVariableVector3(int index, const VECTOR3& value) = 0;
    // The draw pass of every component, run by the renderer while it renders.
    virtual void Draw(Renderer* renderer) = 0;
    virtual int GetAutoFeatureScaling() = 0;
    virtual void ReportProgress(float fraction) const = 0;

    virtual void RemoveComponent(EngineComponentType type) = 0;
    // Removes the component now, or, while it is running, as soon as it stops running.
    virtual void RemoveComponentWhenIdle(EngineComponentType type) = 0;
    // A component is running while its Update or Draw runs or a script block executes on it;
    // the engine refuses to remove it then.
    virtual void BeginRunning(const EngineComponent* component) = 0;
    virtual void EndRunning(const EngineComponent* component) = 0;
    // Runs a block of commands on a component, which is running meanwhile.
    virtual void ExecuteOnComponent(EngineComponent* component, LinkedList<CommandTree>* commands) = 0;

protected:
    EngineServices() = default;
    ~EngineServices() = default;
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // The engine installs itself when it is made and removes itself (null) when it goes.
    static void Install(EngineServices* services);

    virtual EngineComponent* ComponentInSlot(EngineComponentType type) const = 0;
    virtual bool DrawsSceneGraph() const = 0;
};
