#pragma once

// The host interface of the VekEngine library. A host loads libVekEngine.so, calls the
// exported function GetVekInstance and from then on talks to the engine only through the
// operations below. Their order is the library's binary interface: do not reorder, insert
// or add virtual members (not even a destructor) before them.

#include "core/EngineTypes.h"
#include "core/ErrorCode.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "script/Value.h"

class EngineComponent;
class Renderer;
struct ObjectTypeInfo;

using LogCallback = void (*)(const char* text);
using ProgressCallback = void (*)(float fraction);

class Engine {
public:
    virtual void WindowResized(int width, int height) = 0;
    virtual void Quit(int requested) = 0;
    virtual EngineState Update(float seconds) = 0;
    virtual EngineState Tick() = 0;
    virtual void Draw(Renderer* renderer) = 0;
    virtual void Activate(int active) = 0;
    virtual EngineComponent* CreateComponent(EngineComponentType type, void* param) = 0;
    virtual void RemoveComponent(EngineComponentType type) = 0;
    virtual void SetContentDirectory(const char* directory) = 0;
    virtual ERROR_CODE RunScript(const char* file) = 0;
    virtual ERROR_CODE ExecuteScript(const char* text) = 0;
    virtual void SetVariableFloat(int index, float value) = 0;
    virtual void SetVariableInt(int index, int value) = 0;
    virtual void SetVariableString(int index, const char* text) = 0;
    virtual void SetVariableVector4(int index, const VECTOR4& value) = 0;
    virtual void SetVariableVector3(int index, const VECTOR3& value) = 0;
    virtual void SetVariable(int index, const VALUE& value) = 0;
    virtual VALUE* GetVariable(int index) = 0;
    virtual void RegisterObjectType(const char* name, ObjectTypeInfo* type) = 0;
    virtual void SetLogCallback(LogCallback callback) = 0;
    virtual void SetProgressCallback(ProgressCallback callback) = 0;
    virtual int GetAutoFeatureScaling() = 0;

protected:
    // The engine is created and destroyed by the library itself, never through this interface.
    Engine() = default;
    ~Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

// The entry point a host looks up with dlsym.
using GetVekInstanceFunction = Engine* (*)();

// A host may install its own file prompt (the desktop program shows its file dialog). It
// returns non-zero with the chosen path in out, or 0 when the user cancelled. Exported as
// "VekSetFilePrompt".
using FilePromptFunction = int (*)(const char* title, const char* filterName, const char* pattern,
                                   const char* initialDirectory, char* out, int outSize);
using SetFilePromptFunction = void (*)(FilePromptFunction prompt);
