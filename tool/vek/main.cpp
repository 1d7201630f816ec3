// vek: runs a script on the engine without a window, as any host would drive it.

#include "EngineLibrary.h"
#include "RunnerOptions.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool g_printLog = true;

void PrintLogMessage(const char* text)
{
    if (!g_printLog) return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void SetVariable(Engine& engine, const HostVariableSetting& setting)
{
    const char* text = setting.text.c_str();
    char* end = nullptr;
    if (!setting.forceString && !setting.text.empty()) {
        const long integer = std::strtol(text, &end, 10);
        if (*end == '\0') {
            engine.SetVariableInt(setting.index, static_cast<int>(integer));
            return;
        }
        const float real = std::strtof(text, &end);
        if (*end == '\0') {
            engine.SetVariableFloat(setting.index, real);
            return;
        }
    }
    engine.SetVariableString(setting.index, text);
}

bool Finished(EngineState state) { return state == ENGINE_QUIT || state == ENGINE_FAILED; }

EngineState TickFrames(Engine& engine, const RunnerOptions& options)
{
    EngineState state = ENGINE_ACTIVE;
    for (long frame = 0; options.untilExit ? (options.frames == 0 || frame < options.frames) : frame < options.frames;
         ++frame) {
        state = options.frameTime >= 0.0 ? engine.Update(static_cast<float>(options.frameTime)) : engine.Tick();
        if (options.untilExit && Finished(state)) break;
    }
    return state;
}

} // namespace

int main(int argc, char** argv)
{
    RunnerOptions options;
    std::string error;
    if (!ParseRunnerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vek: %s\n\n%s", error.c_str(), RunnerUsage());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(RunnerUsage(), stdout);
        return 0;
    }

    EngineLibrary library;
    if (!library.Load(options.library)) {
        std::fprintf(stderr, "vek: %s\n", library.Error().c_str());
        return 1;
    }
    Engine& engine = *library.GetEngine();
    engine.SetLogCallback(PrintLogMessage);

    // The log level is an engine setting that scripts choose; the runner chooses it the same way.
    g_printLog = false;
    const std::string setLevel = "SetLogLevel(" + options.logLevel + ")";
    engine.ExecuteScript(setLevel.c_str());
    g_printLog = true;

    for (const std::string& directory : options.contentDirectories) engine.SetContentDirectory(directory.c_str());
    for (const HostVariableSetting& setting : options.variables) SetVariable(engine, setting);

    const ERROR_CODE result = engine.RunScript(options.script.c_str());
    const EngineState state = TickFrames(engine, options);

    library.Unload();
    if (result != ERROR_NONE) return 1;
    return state == ENGINE_FAILED ? 3 : 0;
}
