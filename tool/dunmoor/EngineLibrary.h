#pragma once

#include <vek/Engine.h>

#include <string>

// The engine library, loaded at run time. Loading the library creates the engine and
// unloading it destroys the engine, so the Engine pointer is valid only while loaded.
class EngineLibrary {
public:
    EngineLibrary() = default;
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Loads the library from libraryPath, or, when it is empty, libVekEngine.so from the
    // executable's directory, then through the loader's search path, then from the
    // installed library directory beside the executable's; looks up
    // GetVekInstance and calls it. On failure the library is released again, the reason is
    // in FailureReason() and false is returned.
    bool Load(const std::string& libraryPath);
    void Unload();

    Engine* GetEngine() const { return engine; }
    // The library's hook for installing the host's file prompt; null when it has none.
    SetFilePromptFunction FilePromptInstaller() const { return filePromptInstaller; }
    const std::string& FailureReason() const { return failureReason; }

private:
    bool Open(const std::string& libraryPath);
    bool OpenDefault();
    bool BindEngine();

    void* handle = nullptr;
    Engine* engine = nullptr;
    SetFilePromptFunction filePromptInstaller = nullptr;
    std::string failureReason;
};
