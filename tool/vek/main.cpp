// vek: runs a script on the engine, as any host would drive it, with or without a window.

#include "EngineLibrary.h"
#include "HostWindow.h"
#include "ProgressReport.h"
#include "RunnerOptions.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

bool g_printLog = true;
bool g_quiet = false;
std::optional<ProgressReport> g_progress;
// Error lines the engine's log reported during the run. Engine() and component blocks go on
// after a failing command and return success, so the log is where failures show.
long g_errorCount = 0;

bool IsErrorLine(const char* text) { return std::strncmp(text, "*** ERROR:", 10) == 0; }

void PrintLogMessage(const char* text)
{
    const bool error = IsErrorLine(text);
    if (error) ++g_errorCount;
    if (!g_printLog) return;
    if (g_quiet) {
        if (error) std::fputs(text, stderr);
        return;
    }
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void ShowProgress(float fraction)
{
    if (g_progress) g_progress->Show(fraction);
}

int ExitStatus(ERROR_CODE result, EngineState state)
{
    if (result != ERROR_NONE) return 1;
    if (state == ENGINE_FAILED) return 3;
    if (g_errorCount > 0) {
        std::fprintf(stderr, "vek: the run reported %ld error%s\n", g_errorCount, g_errorCount == 1 ? "" : "s");
        return 1;
    }
    return 0;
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

// Passes size changes on to the engine; false once the user closed the window.
bool PumpWindow(Engine& engine, HostWindow& window)
{
    bool resized = false;
    const bool open = window.PumpEvents(resized);
    if (resized) engine.WindowResized(static_cast<int>(window.Width()), static_cast<int>(window.Height()));
    return open;
}

// The variable --screenshot hands the file name over in: a name inside the script text
// would be cut at a "//" or a quote.
constexpr int kScreenshotVariable = 4;
constexpr std::size_t kMaxScriptText = 127;

// Saves the renderer's last presented frame through the renderer command SaveFrame; the
// engine reports why when it cannot. The host variable is given back its value.
bool SaveFrame(Engine& engine, const std::string& path)
{
    if (path.size() > kMaxScriptText) {
        std::fprintf(stderr, "vek: screenshot: '%s' is longer than %zu characters\n", path.c_str(), kMaxScriptText);
        return false;
    }
    const VALUE* variable = engine.GetVariable(kScreenshotVariable);
    const VALUE saved = variable != nullptr ? *variable : VALUE{};
    engine.SetVariableString(kScreenshotVariable, path.c_str());
    const long errorsBefore = g_errorCount;
    const ERROR_CODE result = engine.ExecuteScript("GetComponent(RENDERER) { SaveFrame(ARG(4)) }");
    engine.SetVariable(kScreenshotVariable, saved);
    if (result == ERROR_NONE && g_errorCount == errorsBefore) return true;
    std::fprintf(stderr, "vek: screenshot: '%s' was not saved\n", path.c_str());
    return false;
}

bool Finished(EngineState state) { return state == ENGINE_QUIT || state == ENGINE_FAILED; }

// Frames timed by the clock are paced like a display would pace them, so that a script
// waiting a second of frame time waits a second without spinning the processor.
EngineState TickFrames(Engine& engine, const RunnerOptions& options, HostWindow* window)
{
    using Clock = std::chrono::steady_clock;
    const bool useClock = options.frameTime < 0.0;
    const bool paced = useClock && options.framesPerSecond > 0;
    const auto frameInterval =
        paced ? std::chrono::nanoseconds(1000000000 / options.framesPerSecond) : std::chrono::nanoseconds(0);
    auto nextFrame = Clock::now();

    EngineState state = ENGINE_ACTIVE;
    for (long frame = 0; options.untilExit ? (options.frames == 0 || frame < options.frames) : frame < options.frames;
         ++frame) {
        if (window != nullptr && !PumpWindow(engine, *window)) break;
        state = useClock ? engine.Tick() : engine.Update(static_cast<float>(options.frameTime));
        if (options.untilExit && Finished(state)) break;
        if (paced) {
            nextFrame += frameInterval;
            std::this_thread::sleep_until(nextFrame);
        }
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
    if (options.showVersion) {
        std::fputs(RunnerVersion(), stdout);
        return 0;
    }
    g_quiet = options.quiet;

    EngineLibrary library;
    if (!library.Load(options.library)) {
        std::fprintf(stderr, "vek: %s\n", library.Error().c_str());
        return 1;
    }
    Engine& engine = *library.GetEngine();
    engine.SetLogCallback(PrintLogMessage);
    if (!options.quiet) {
        g_progress.emplace(stderr, isatty(STDERR_FILENO) != 0);
        engine.SetProgressCallback(ShowProgress);
    }

    // The log level is an engine setting that scripts choose; the runner chooses it the same way.
    g_printLog = false;
    const std::string setLevel = "SetLogLevel(" + options.logLevel + ")";
    engine.ExecuteScript(setLevel.c_str());
    g_printLog = true;

    for (const std::string& directory : options.contentDirectories) engine.SetContentDirectory(directory.c_str());
    for (const HostVariableSetting& setting : options.variables) SetVariable(engine, setting);

    HostWindow window;
    if (options.windowWidth != 0) {
        if (!window.Open(options.windowWidth, options.windowHeight, "vek")) {
            std::fprintf(stderr, "vek: %s\n", window.Error().c_str());
            return 1;
        }
        if (engine.CreateComponent(WINDOW, window.NativeHandle()) == nullptr) return 1;
        engine.WindowResized(static_cast<int>(window.Width()), static_cast<int>(window.Height()));
    } else if (options.imageWidth != 0) {
        // No native window: the engine makes a window in memory, sized by the host.
        if (engine.CreateComponent(WINDOW, nullptr) == nullptr) return 1;
        engine.WindowResized(static_cast<int>(options.imageWidth), static_cast<int>(options.imageHeight));
    }

    const ERROR_CODE result = engine.RunScript(options.script.c_str());
    const EngineState state = TickFrames(engine, options, options.windowWidth != 0 ? &window : nullptr);
    if (g_progress) g_progress->Finish(result == ERROR_NONE && state != ENGINE_FAILED);

    bool screenshotSaved = true;
    if (!options.screenshot.empty() && options.imageWidth != 0) {
        screenshotSaved = SaveFrame(engine, options.screenshot);
    } else if (!options.screenshot.empty()) {
        screenshotSaved = window.SaveScreenshot(options.screenshot);
        if (!screenshotSaved) std::fprintf(stderr, "vek: screenshot: %s\n", window.Error().c_str());
    }

    // The engine lets go of the window before the window goes.
    library.Unload();
    window.Close();
    const int status = ExitStatus(result, state);
    return status == 0 && !screenshotSaved ? 1 : status;
}
