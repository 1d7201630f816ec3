#pragma once

#include <vek/Engine.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

// The real libVekEngine.so, loaded the way a host loads it. The engine's log is collected
// through the host log callback.
class LoadedEngine {
public:
    LoadedEngine()
    {
        s_log.clear();
        m_handle = dlopen(VEK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        auto getInstance = reinterpret_cast<GetVekInstanceFunction>(dlsym(m_handle, "GetVekInstance"));
        if (getInstance == nullptr) {
            ADD_FAILURE() << "GetVekInstance is not exported";
            return;
        }
        m_engine = getInstance();
        if (m_engine != nullptr) m_engine->SetLogCallback(&LoadedEngine::Collect);
    }
    ~LoadedEngine() { Unload(); }
    LoadedEngine(const LoadedEngine&) = delete;
    LoadedEngine& operator=(const LoadedEngine&) = delete;

    Engine* operator->() const { return m_engine; }
    Engine* Get() const { return m_engine; }
    void* Handle() const { return m_handle; }

    // Everything logged since the library was loaded or the log was last taken.
    static std::string TakeLog()
    {
        std::string log;
        log.swap(s_log);
        return log;
    }

    void Unload()
    {
        if (m_handle != nullptr) dlclose(m_handle);
        m_handle = nullptr;
        m_engine = nullptr;
    }

    static bool IsLibraryResident()
    {
        void* handle = dlopen(VEK_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return false;
        dlclose(handle);
        return true;
    }

private:
    static void Collect(const char* text) { s_log += text; }

    static inline std::string s_log;
    void* m_handle = nullptr;
    Engine* m_engine = nullptr;
};
