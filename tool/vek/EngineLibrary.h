#pragma once

#include <vek/Engine.h>

#include <string>

// libVekEngine.so loaded at run time, as any host loads it. Loading creates the engine;
// Unload (or destruction) destroys it.
class EngineLibrary {
public:
    EngineLibrary() = default;
    ~EngineLibrary() { Unload(); }
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // An explicit path, or else the library next to this executable, or else the loader's
    // search path. On failure Error() says why.
    bool Load(const std::string& explicitPath);
    void Unload();

    Engine* GetEngine() const { return m_engine; }
    const std::string& Error() const { return m_error; }

private:
    void* m_handle = nullptr;
    Engine* m_engine = nullptr;
    std::string m_error;
};
