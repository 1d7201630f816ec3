/*
 * Runs the lightmap generation without a GUI. It checks the blur level and every path, loads the
 * engine library and makes a WORLD. It then runs the environment script and, with the paths and
 * blur level in host variables 0 to 2, GenerateLightmap.vek, and can render a preview picture
 * afterwards. The engine reports through two plain-function callbacks, KeepErrors and
 * ShowProgress, which write into the file-level g_state. lastError is cleared before each script,
 * so an empty string afterwards means no "*** " line was logged. Every failure goes through Fail,
 * which prints one line and yields exit status 1.
 */
#include "BatchLightmap.h"

#include "EngineLibrary.h"
#include "LightmapPath.h"
#include "ProgressReport.h"

#include <vek/Engine.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <unistd.h>

const char BATCH_DEFAULT_ENVIRONMENT[] = "environment/default.vek";

namespace {

// What the engine reports while the batch runs. The engine calls back on this thread only.
struct BatchState {
    std::optional<ProgressReport> progress;
    std::string lastError;
};

// Reset to a fresh BatchState at the start of each run, so an earlier run's progress reporter or
// error line does not carry over.
BatchState g_state;

void KeepErrors(const char* text)
{
    if (text == nullptr) return;
    // Only lines starting "*** " are kept, and each one replaces the one before, so lastError
    // holds the last such line. Trailing CR and LF are stripped so the reason fits inside one
    // output line.
    if (std::strncmp(text, "*** ", 4) == 0) {
        g_state.lastError = text;
        while (!g_state.lastError.empty() && (g_state.lastError.back() == '\n' || g_state.lastError.back() == '\r'))
            g_state.lastError.pop_back();
    }
}

void ShowProgress(float fraction)
{
    if (g_state.progress) g_state.progress->Show(fraction);
}

void FinishProgress(bool succeeded)
{
    if (g_state.progress) g_state.progress->Finish(succeeded);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "dunmoor: %s\n", message.c_str());
    return 1;
}

// The engine's error line without its "*** ERROR: " prefix, or fallback.
std::string EngineReason(const char* fallback)
{
    std::string reason = g_state.lastError;
    const char prefix[] = "*** ERROR: ";
    // Example: "*** ERROR: file not found" becomes "file not found"; a "*** " line of any other
    // form is kept whole.
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, sizeof(prefix) - 1);
    // An empty reason, as when nothing was logged, gives the fallback instead.
    return reason.empty() ? fallback : reason;
}

// Why path cannot be read as a file ("does not exist", "is not a file"); empty when it can.
std::string FileProblem(const std::string& path)
{
    // The path is decoded from the local file-name encoding, so names outside ASCII reach
    // QFileInfo intact.
    const QFileInfo info(QFile::decodeName(path.c_str()));
    if (!info.exists()) return "does not exist";
    if (!info.isFile()) return "is not a file";
    if (!info.isReadable()) return "cannot be read";
    return {};
}

std::string Absolute(const std::string& path)
{
    // Relative paths are resolved against the working directory and re-encoded in the local
    // file-name encoding.
    return QFile::encodeName(QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath()).toStdString();
}

// Host variables the preview hands to its scripts: the terrain script reads the heightmap
// and the lightmap from 0 and 1, SaveFrame its file from 3.
constexpr int kVariableHeightmap = 0;
constexpr int kVariableLightmap = 1;
constexpr int kVariablePreview = 3;

int RenderPreview(Engine& engine, const std::string& heightmap, const std::string& lightmap, const std::string& preview)
{
    // Every preview failure line shares this prefix, naming both the picture and the heightmap.
    const std::string failure = "no preview '" + preview + "' of '" + heightmap + "': ";
    g_state.lastError.clear();
    // No native window: the engine makes one in memory, of the size given here.
    if (engine.CreateComponent(WINDOW, nullptr) == nullptr) return Fail(failure + EngineReason("no window"));
    // The in-memory window is given the preview size, so the saved frame is 640 by 480.
    engine.WindowResized(BATCH_PREVIEW_WIDTH, BATCH_PREVIEW_HEIGHT);
    engine.RunScript("PreviewTerrain.vek");
    // Each script is judged by whether it logged a "*** " line, not by its return code.
    if (!g_state.lastError.empty()) return Fail(failure + EngineReason("the preview script failed"));
    engine.SetVariableString(kVariableHeightmap, heightmap.c_str());
    engine.SetVariableString(kVariableLightmap, lightmap.c_str());
    engine.RunScript("AddTerrainWithLightmap.vek");
    if (!g_state.lastError.empty()) return Fail(failure + EngineReason("the terrain script failed"));
    // One update with zero elapsed time lets the scene be built before the renderer saves the
    // frame.
    engine.Update(0.0f);
    engine.SetVariableString(kVariablePreview, preview.c_str());
    // ARG(3) reads host variable 3, set just above to the preview path.
    engine.ExecuteScript("GetComponent(RENDERER) { SaveFrame(ARG(3)) }");
    if (!g_state.lastError.empty()) return Fail(failure + EngineReason("the frame was not saved"));
    return 0;
}

} // namespace

int RunBatchLightmap(const BatchLightmapRequest& request)
{
    // The blur level is checked before anything else. A level of 21 prints "blur level 21 for 'x'
    // is not 0 to 20" and returns 1 without loading the library.
    if (request.blurLevel < 0 || request.blurLevel > 20)
        return Fail("blur level " + std::to_string(request.blurLevel) + " for '" + request.heightmap + "' is not 0 to 20");
    const std::string heightmap = Absolute(request.heightmap);
    if (const std::string problem = FileProblem(heightmap); !problem.empty()) return Fail("heightmap '" + heightmap + "' " + problem);
    // An empty output takes the name LightmapPathFor gives the heightmap, which is already
    // absolute here.
    const std::string output = request.output.empty() ? LightmapPathFor(heightmap) : Absolute(request.output);
    const std::string preview = request.preview.empty() ? std::string() : Absolute(request.preview);
    // All three paths are checked against the scripts' length limit before the engine is loaded;
    // the first one too long ends the run.
    for (const auto& [what, path] : {std::pair<const char*, const std::string&>{"heightmap", heightmap}, {"lightmap", output},
                                     {"preview", preview}}) {
        if (const std::optional<std::string> tooLong = TooLongForScripts(what, path))
            return Fail("no lightmap for '" + heightmap + "': " + *tooLong);
    }

    // The library lives until this function returns, and its destructor unloads it, so the engine
    // pointer is valid for the rest of the run.
    EngineLibrary library;
    if (!library.Load(request.engineLibrary)) return Fail(library.FailureReason());
    Engine* engine = library.GetEngine();
    g_state = BatchState{};
    // The reporter writes to standard error and is told whether that is a terminal; when quiet, no
    // reporter exists, and ShowProgress and FinishProgress do nothing.
    if (!request.quiet) g_state.progress.emplace(stderr, isatty(STDERR_FILENO) != 0);
    engine->SetLogCallback(KeepErrors);
    engine->SetContentDirectory(request.contentDirectory.c_str());
    engine->CreateComponent(WORLD, nullptr);

    // Environment scripts are written for the form, where a renderer exists: what they do
    // to components the batch does not have is not a failure of the lightmap.
    const std::string environment = request.environment.empty()
        ? QFile::encodeName(QDir(QFile::decodeName(request.contentDirectory.c_str())).filePath(QLatin1String(BATCH_DEFAULT_ENVIRONMENT))).toStdString()
        : Absolute(request.environment);
    if (const std::string problem = FileProblem(environment); !problem.empty())
        return Fail("environment script '" + environment + "' " + problem);
    g_state.lastError.clear();
    const ERROR_CODE environmentResult = engine->RunScript(environment.c_str());
    // Only a missing file or a syntax error stops the run; any other result code, and any error
    // line it logged, is ignored here.
    if (environmentResult == ERROR_FILE || environmentResult == ERROR_SYNTAX)
        return Fail("environment script '" + environment + "': " + EngineReason("could not be run"));

    // The progress callback is attached only around the lightmap script, so the preview scripts
    // report no progress.
    engine->SetProgressCallback(ShowProgress);
    engine->SetVariableString(0, heightmap.c_str());
    engine->SetVariableString(1, output.c_str());
    engine->SetVariableInt(2, request.blurLevel);
    g_state.lastError.clear();
    const ERROR_CODE result = engine->RunScript("GenerateLightmap.vek");
    engine->SetProgressCallback(nullptr);
    // Success needs both ERROR_NONE and no "*** " line logged during the script.
    const bool succeeded = result == ERROR_NONE && g_state.lastError.empty();
    FinishProgress(succeeded);
    if (!succeeded) return Fail("no lightmap for '" + heightmap + "': " + EngineReason("the lightmap script failed"));
    // The lightmap path is printed and flushed before the preview is attempted, so it reaches
    // standard output even if the preview then fails.
    std::printf("%s\n", output.c_str());
    std::fflush(stdout);
    if (preview.empty()) return 0;
    // A failed preview makes the exit status 1, although the lightmap has already been written.
    const int status = RenderPreview(*engine, heightmap, output, preview);
    if (status == 0) std::printf("%s\n", preview.c_str());
    return status;
}
