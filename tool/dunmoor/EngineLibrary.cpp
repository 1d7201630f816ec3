#include "EngineLibrary.h"

#include "ProgramDirectories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

namespace {

const char ENGINE_LIBRARY_NAME[] = "libVekEngine.so";
const char INSTANCE_FUNCTION_NAME[] = "GetVekInstance";
const char FILE_PROMPT_INSTALLER_NAME[] = "VekSetFilePrompt";

// Engine libraries loaded and not yet unloaded, in the whole program.
int loadedLibraries = 0;

// The process is ending while an engine is still loaded: something called exit() without
// the program unloading it first, as Qt and Xlib do when the X server goes away, possibly
// from inside one of the engine's frames. Ending normally would run the library's
// destructors, which take the engine apart under the frame still on the stack, so the
// process ends here with the engine left as it is.
void LeaveEngineAtExit(int status, void*)
{
    if (loadedLibraries == 0) return;
    std::fputs("dunmoor: ending with the engine still loaded (was the display closed?); the engine is left as it is\n",
               stderr);
    std::fflush(nullptr);
    _exit(status);
}

// Registered once, right after the first library is loaded: exit handlers run in the
// reverse order of their registration, so it runs before the library's destructors.
void GuardExitWhileLoaded()
{
    static const bool registered = on_exit(&LeaveEngineAtExit, nullptr) == 0;
    (void)registered;
}

std::string LastLoaderError()
{
    const char* error = dlerror();
    return error != nullptr ? error : "unknown loader error";
}

}  // namespace

EngineLibrary::~EngineLibrary() { Unload(); }

bool EngineLibrary::Load(const std::string& libraryPath)
{
    Unload();
    failureReason.clear();
    const bool opened = libraryPath.empty() ? OpenDefault() : Open(libraryPath);
    if (!opened) return false;
    if (BindEngine()) return true;
    Unload();
    return false;
}

void EngineLibrary::Unload()
{
    engine = nullptr;
    filePromptInstaller = nullptr;
    if (handle != nullptr) {
        dlclose(handle);
        handle = nullptr;
        --loadedLibraries;
    }
}

bool EngineLibrary::Open(const std::string& libraryPath)
{
    handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        failureReason = LastLoaderError();
        return false;
    }
    ++loadedLibraries;
    GuardExitWhileLoaded();
    return true;
}

bool EngineLibrary::OpenDefault()
{
    const QString executableDirectory = ProgramDirectories::ExecutableDirectory();
    const QString besideExecutable = executableDirectory + QLatin1Char('/') + QLatin1String(ENGINE_LIBRARY_NAME);
    if (QFileInfo::exists(besideExecutable) && Open(QFile::encodeName(besideExecutable).toStdString())) return true;
    if (Open(ENGINE_LIBRARY_NAME)) return true;

    // The installed library directory is also in the program's run path, but a sanitizer's
    // dlopen wrapper hides that, so it is tried by name as well.
    const std::string loaderFailure = failureReason;
    const QString installed = QDir::cleanPath(executableDirectory + QStringLiteral("/" DUNMOOR_INSTALLED_LIBRARY_RELATIVE "/") +
                                              QLatin1String(ENGINE_LIBRARY_NAME));
    if (QFileInfo::exists(installed) && Open(QFile::encodeName(installed).toStdString())) return true;
    failureReason = loaderFailure;
    return false;
}

bool EngineLibrary::BindEngine()
{
    dlerror();
    void* instanceSymbol = dlsym(handle, INSTANCE_FUNCTION_NAME);
    if (instanceSymbol == nullptr) {
        failureReason = LastLoaderError();
        return false;
    }
    const auto getInstance = reinterpret_cast<GetVekInstanceFunction>(instanceSymbol);
    engine = getInstance();
    if (engine == nullptr) {
        failureReason = std::string(INSTANCE_FUNCTION_NAME) + " returned no engine";
        return false;
    }
    filePromptInstaller = reinterpret_cast<SetFilePromptFunction>(dlsym(handle, FILE_PROMPT_INSTALLER_NAME));
    return true;
}
