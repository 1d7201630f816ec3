#pragma once

// The host interface of the VekEngine library. A host loads libVekEngine.so, calls the
// exported function GetVekInstance and from then on talks to the engine only through the
// operations below. Their order is the library's binary interface: do not reorder, insert
// or add virtual members (not even a destructor) before them.

#include <vek/EngineTypes.h>
#include <vek/ErrorCode.h>
#include <vek/Export.h>
#include <vek/Vector3.h>
#include <vek/Vector4.h>
#include <vek/Value.h>

class EngineComponent;
class Renderer;
struct ObjectTypeInfo;

using LogCallback = void (*)(const char* text);
using ProgressCallback = void (*)(float fraction);

class Engine {
public:
    // Passes the host window's new client size to every component; a zero width or height
    // deactivates the engine instead, any other size reactivates it.
    virtual void WindowResized(int width, int height) = 0;
    // Sets ENGINE_QUIT when requested != 0, else ENGINE_FAILED. Nothing else.
    virtual void Quit(int requested) = 0;
    // One update pass of seconds; returns the state. Re-entered from within itself, or while
    // inactive without inactive_update, it does nothing and returns the state.
    virtual EngineState Update(float seconds) = 0;
    // Update with the time since the previous Tick (0 on the first, 0 for more than 2 s).
    virtual EngineState Tick() = 0;
    // The draw pass, called by the renderer component with itself while it renders (not
    // owned; hosts have no reason to call it). Only in ENGINE_ACTIVE; renderer is handed to
    // every component's Draw as it is, so components must accept null.
    virtual void Draw(Renderer* renderer) = 0;
    // Non-zero reactivates (state ENGINE_ACTIVE), zero deactivates (ENGINE_INACTIVE); a
    // change is logged and passed to every component.
    virtual void Activate(int active) = 0;
    // Replaces the component in slot type (0 to 10, ENGINE_COMPONENT_COUNT) with a new one
    // made from param (not owned; the window handle or backend name, may be null). Returns
    // it (owned by the engine) or null; a type outside 0 to 10 is refused (invalid argument).
    virtual EngineComponent* CreateComponent(EngineComponentType type, void* param) = 0;
    // Removes and destroys the component of that type; an empty slot or a type outside 0 to
    // 10 is ignored.
    virtual void RemoveComponent(EngineComponentType type) = 0;
    // Pushes directory (copied, cut to 127 characters; null reads as empty) onto the
    // content-directory stack.
    virtual void SetContentDirectory(const char* directory) = 0;
    // Loads file (cached; null reads as empty) and runs it; the loader's code, logged as
    // "Could not load script", when it cannot be loaded, else the script's result.
    virtual ERROR_CODE RunScript(const char* file) = 0;
    // Parses text (null reads as empty) and runs it once; the parser's code when it does not
    // parse, else the script's result. Nothing is cached.
    virtual ERROR_CODE ExecuteScript(const char* text) = 0;
    // The variable setters take index 0 to 4 (HOST_VARIABLE_COUNT); other indexes are
    // ignored. Each replaces the whole stored value.
    virtual void SetVariableFloat(int index, float value) = 0;
    virtual void SetVariableInt(int index, int value) = 0;
    // text is copied, cut to 127 characters; null reads as empty.
    virtual void SetVariableString(int index, const char* text) = 0;
    virtual void SetVariableVector4(int index, const VECTOR4& value) = 0;
    // Stored as (x, y, z, 0).
    virtual void SetVariableVector3(int index, const VECTOR3& value) = 0;
    virtual void SetVariable(int index, const VALUE& value) = 0;
    // The stored variable (owned by the engine, lives as long as it), or null for an index
    // outside 0 to 4.
    virtual VALUE* GetVariable(int index) = 0;
    // Enters type (not owned: it must outlive the engine) under name (copied, at most 31
    // characters, also into the record's name field). Null for either is refused.
    virtual void RegisterObjectType(const char* name, ObjectTypeInfo* type) = 0;
    // Receives every logged message; null clears it.
    virtual void SetLogCallback(LogCallback callback) = 0;
    // Receives progress fractions 0 to 1 of long computations; null clears it.
    virtual void SetProgressCallback(ProgressCallback callback) = 0;
    // The flag the AutoFeatureScaling command sets, 0 or 1.
    virtual int GetAutoFeatureScaling() = 0;

protected:
    // The engine is created and destroyed by the library itself, never through this interface.
    Engine() = default;
    ~Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

// The entry point: the engine the library made as it was loaded (owned by the library,
// destroyed as it is unloaded). A host that links the library calls it directly, one that
// loads it with dlopen looks "GetVekInstance" up as GetVekInstanceFunction.
extern "C" VEK_API Engine* GetVekInstance();
using GetVekInstanceFunction = Engine* (*)();

// A host may install its own file prompt (the desktop program shows its file dialog). It
// returns non-zero with the chosen path in out, or 0 when the user cancelled. Exported as
// "VekSetFilePrompt".
using FilePromptFunction = int (*)(const char* title, const char* filterName, const char* pattern,
                                   const char* initialDirectory, char* out, int outSize);
using SetFilePromptFunction = void (*)(FilePromptFunction prompt);
// Installs prompt (null: back to the engine's own); the function behind "VekSetFilePrompt".
extern "C" VEK_API void VekSetFilePrompt(FilePromptFunction prompt);
