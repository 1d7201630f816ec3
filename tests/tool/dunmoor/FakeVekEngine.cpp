// A stand-in for libVekEngine.so for the program's tests. Like the real library it creates
// its engine when it is loaded and destroys it when it is unloaded; its engine records
// every call it receives, in order and with its arguments, one line each, appended to the
// file named by FAKE_VEK_LOG. Consecutive Tick calls are recorded once.
//
// Further switches, all environment variables:
//   FAKE_VEK_PROGRESS      fractions reported through the progress callback while
//                          GenerateLightmap.vek runs, one group per run separated by ';'
//                          ("0.005 0.009 0.011;0.012 0.5"); the last group serves later runs
//   FAKE_VEK_PROMPT_ON     a script name; running it asks the host's file prompt and records
//                          the answer
//   FAKE_VEK_NO_INSTANCE   when set, GetVekInstance answers null
//   FAKE_VEK_ERROR_ON      a script name; running it logs "*** ERROR: file error could not
//                          open '<script>'" through the log callback

#include <vek/Engine.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Every path into this fake ends in Record, which appends one line to the log file. FakeEngine
// answers each Engine call with a fixed neutral value: active state, no error, null components and
// variables, zero scaling. The exported GetVekInstance and VekSetFilePrompt share file-scope state
// with the engine: the engine pointer made at load, and the prompt that AskForFile reads. A prompt
// script can only reach the host once VekSetFilePrompt has installed a prompt. FAKE_API gives the
// exports C linkage and default visibility, so they can be looked up by plain name.
#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

// Matched exactly and case-sensitively by strcmp in RunScript.
const char LIGHTMAP_SCRIPT[] = "GenerateLightmap.vek";

// Kept at file scope because VekSetFilePrompt is a free export with no engine to store it in, and
// AskForFile is static.
FilePromptFunction installedPrompt = nullptr;
// Only a run of Ticks collapses. Any other line clears the flag, so Tick, Update, Tick records
// both Ticks.
bool lastRecordWasTick = false;

void Record(const std::string& line)
{
    // The flag is updated before the log path is checked, so a run of Ticks collapses the same way
    // whether or not logging is on.
    const bool isTick = line == "Tick";
    if (isTick && lastRecordWasTick) return;
    lastRecordWasTick = isTick;
    const char* path = std::getenv("FAKE_VEK_LOG");
    if (path == nullptr || *path == '\0') return;
    // Each line is opened, appended and closed. Every line is therefore on disk when Record
    // returns, and a reader polling the file sees it, even a reader that shares the file with
    // other appenders.
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

// A null argument and the literal text (null) record alike; Quoted("a b") gives "a b" with the
// quotes.
std::string Quoted(const char* text) { return std::string("\"") + (text != nullptr ? text : "(null)") + "\""; }

class FakeEngine final : public Engine {
public:
    void WindowResized(int width, int height) override
    {
        Record("WindowResized " + std::to_string(width) + " " + std::to_string(height));
    }
    void Quit(int requested) override { Record("Quit " + std::to_string(requested)); }
    EngineState Update(float seconds) override
    {
        // std::to_string prints floats with six decimals, so Update(0.016f) records "Update
        // 0.016000".
        Record("Update " + std::to_string(seconds));
        return ENGINE_ACTIVE;
    }
    EngineState Tick() override
    {
        Record("Tick");
        return ENGINE_ACTIVE;
    }
    void Draw(Renderer*) override { Record("Draw"); }
    void Activate(int active) override { Record("Activate " + std::to_string(active)); }
    EngineComponent* CreateComponent(EngineComponentType type, void* param) override
    {
        // The pointer is written as a decimal address, so only a null parameter (0) gives the same
        // line from run to run.
        Record("CreateComponent " + std::to_string(static_cast<int>(type)) + " " +
               std::to_string(reinterpret_cast<unsigned long long>(param)));
        return nullptr;
    }
    void RemoveComponent(EngineComponentType type) override
    {
        Record("RemoveComponent " + std::to_string(static_cast<int>(type)));
    }
    void SetContentDirectory(const char* directory) override { Record("SetContentDirectory " + Quoted(directory)); }
    ERROR_CODE RunScript(const char* file) override
    {
        Record("RunScript " + Quoted(file));
        // Progress, prompt and error checks run in that order, and one script can trigger all
        // three.
        if (file != nullptr && std::strcmp(file, LIGHTMAP_SCRIPT) == 0) ReportProgress();
        const char* promptScript = std::getenv("FAKE_VEK_PROMPT_ON");
        if (file != nullptr && promptScript != nullptr && std::strcmp(file, promptScript) == 0) AskForFile();
        const char* errorScript = std::getenv("FAKE_VEK_ERROR_ON");
        // Without a log callback the named script still returns ERROR_NONE and nothing is
        // reported.
        if (file != nullptr && errorScript != nullptr && std::strcmp(file, errorScript) == 0 && logCallback != nullptr) {
            // The message ends in a newline. The c_str buffer lives only until this statement
            // ends, so the callback must copy it if it keeps it.
            logCallback((std::string("*** ERROR: file error could not open '") + file + "'\n").c_str());
            return ERROR_FILE;
        }
        return ERROR_NONE;
    }
    ERROR_CODE ExecuteScript(const char* text) override
    {
        Record("ExecuteScript " + Quoted(text));
        return ERROR_NONE;
    }
    void SetVariableFloat(int index, float value) override
    {
        Record("SetVariableFloat " + std::to_string(index) + " " + std::to_string(value));
    }
    void SetVariableInt(int index, int value) override
    {
        Record("SetVariableInt " + std::to_string(index) + " " + std::to_string(value));
    }
    void SetVariableString(int index, const char* text) override
    {
        Record("SetVariableString " + std::to_string(index) + " " + Quoted(text));
    }
    // Only the index is recorded; the vector's components are not.
    void SetVariableVector4(int index, const VECTOR4&) override { Record("SetVariableVector4 " + std::to_string(index)); }
    void SetVariableVector3(int index, const VECTOR3&) override { Record("SetVariableVector3 " + std::to_string(index)); }
    void SetVariable(int index, const VALUE&) override { Record("SetVariable " + std::to_string(index)); }
    VALUE* GetVariable(int index) override
    {
        Record("GetVariable " + std::to_string(index));
        return nullptr;
    }
    void RegisterObjectType(const char* name, ObjectTypeInfo*) override { Record("RegisterObjectType " + Quoted(name)); }
    void SetLogCallback(LogCallback callback) override
    {
        logCallback = callback;
        Record(std::string("SetLogCallback ") + (callback != nullptr ? "set" : "null"));
    }
    void SetProgressCallback(ProgressCallback callback) override
    {
        progressCallback = callback;
        Record(std::string("SetProgressCallback ") + (callback != nullptr ? "set" : "null"));
    }
    int GetAutoFeatureScaling() override
    {
        Record("GetAutoFeatureScaling");
        return 0;
    }

private:
    void ReportProgress()
    {
        const char* fractions = std::getenv("FAKE_VEK_PROGRESS");
        // Returning here, before lightmapRuns is incremented, means runs with no variable or no
        // callback are not counted as runs.
        if (fractions == nullptr || progressCallback == nullptr) return;
        std::vector<std::string> groups;
        std::istringstream runs(fractions);
        // "0.005 0.009 0.011;0.012 0.5" splits into two groups. An empty variable gives no groups,
        // and a trailing ';' adds none.
        for (std::string group; std::getline(runs, group, ';');) groups.push_back(group);
        if (groups.empty()) return;
        const std::size_t run = lightmapRuns++;
        // With two groups, run 0 reports three fractions, run 1 reports two, and every later run
        // repeats the second group.
        std::istringstream reports(groups[run < groups.size() ? run : groups.size() - 1]);
        float fraction = 0.0f;
        // Reading stops at the first token that is not a float, so "0.1 x 0.2" reports only 0.1.
        while (reports >> fraction) {
            std::ostringstream line;
            // Stream formatting writes 0.5 as "0.5", not the six-decimal form std::to_string
            // gives.
            line << "progress " << fraction;
            // The line is recorded before the callback, so it precedes anything the host logs in
            // response.
            Record(line.str());
            progressCallback(fraction);
        }
    }

    static void AskForFile()
    {
        // With no prompt installed, nothing is asked and the trace shows that instead.
        if (installedPrompt == nullptr) return Record("prompt none");
        char answer[512];
        const int chosen = installedPrompt("Open", "All Files", "*", "content", answer, sizeof answer);
        // The answer buffer is read only when the prompt returns non-zero.
        Record(chosen != 0 ? "prompt " + Quoted(answer) : std::string("prompt cancelled"));
    }

    ProgressCallback progressCallback = nullptr;
    LogCallback logCallback = nullptr;
    std::size_t lightmapRuns = 0;
};

// Null before the load constructor runs and after the unload destructor.
FakeEngine* engine = nullptr;

// Runs when the library is loaded, before any export can be called, so GetVekInstance finds an
// engine.
__attribute__((constructor)) void CreateEngineOnLoad()
{
    engine = new FakeEngine;
    Record("library loaded");
}

__attribute__((destructor)) void DestroyEngineOnUnload()
{
    delete engine;
    engine = nullptr;
    // Recorded after the delete, so this is the last line a run leaves.
    Record("library unloaded");
}

}  // namespace

FAKE_API Engine* GetVekInstance()
{
    // Only presence counts: even an empty value makes the answer null.
    if (std::getenv("FAKE_VEK_NO_INSTANCE") != nullptr) {
        Record("GetVekInstance null");
        return nullptr;
    }
    Record("GetVekInstance");
    // The same pointer is returned on every call. It is deleted at unload, so callers never free
    // it.
    return engine;
}

FAKE_API void VekSetFilePrompt(FilePromptFunction prompt)
{
    // Passing null uninstalls the prompt, and later prompt scripts record "prompt none".
    installedPrompt = prompt;
    Record(std::string("VekSetFilePrompt ") + (prompt != nullptr ? "set" : "null"));
}
