/*
 * Opens the engine shared library with dlopen and gets the engine object from its GetVekInstance
 * entry point. The handle and the engine pointer are set and cleared together: Unload resets both,
 * and a failed Load leaves neither set.
 */
#include "EngineLibrary.h"

#include <dlfcn.h>
#include <filesystem>

namespace {

constexpr char kLibraryName[] = "libVekEngine.so";

// Next to the executable (the build tree), then where it is installed relative to it. The
// run path would find the installed one too, but a sanitizer's dlopen wrapper hides it.
std::string LibraryNextToExecutable()
{
    std::error_code error;
    // A failed read yields an empty path, and Load then falls back to the bare library name.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    for (const std::filesystem::path& directory :
         {executable.parent_path(), executable.parent_path() / VEK_INSTALLED_LIBRARY_RELATIVE}) {
        const std::filesystem::path candidate = directory / kLibraryName;
        if (std::filesystem::exists(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

} // namespace

bool EngineLibrary::Load(const std::string& explicitPath)
{
    Unload();
    std::string path = explicitPath;
    if (path.empty()) path = LibraryNextToExecutable();
    if (path.empty()) path = kLibraryName;

    // RTLD_NOW resolves every symbol now, so a library with unresolved symbols fails here rather
    // than during the run.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* reason = dlerror();
        m_error = "cannot load engine library '" + path + "': " + (reason != nullptr ? reason : "unknown error");
        return false;
    }
    auto getInstance = reinterpret_cast<GetVekInstanceFunction>(dlsym(m_handle, "GetVekInstance"));
    m_engine = getInstance != nullptr ? getInstance() : nullptr;
    if (m_engine == nullptr) {
        m_error = "'" + path + "' provides no engine (GetVekInstance missing or null)";
        // Closes the library again, since without an engine it is of no use.
        Unload();
        return false;
    }
    return true;
}

void EngineLibrary::Unload()
{
    m_engine = nullptr;
    if (m_handle != nullptr) dlclose(m_handle);
    m_handle = nullptr;
}
