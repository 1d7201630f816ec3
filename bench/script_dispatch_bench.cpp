// Measures what the engine's command handler costs per script run: a parsed engine script of
// twenty commands (ARG stores, a text-binding call, a property assignment, values read from
// host variables) executed through VekEngine::ExecuteCommand, against a hand-written
// strcmp dispatch over the same command names and values. Prints both times and the ratio
// measured in the same run.

#include "BenchSupport.h"

#include "host/VekEngine.h"
#include "script/CommandTree.h"
#include <vek/Value.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int COMMANDS_PER_SCRIPT = 20;

// Parse must yield exactly COMMANDS_PER_SCRIPT children for the Engine() block. Ping is not a
// built-in: main defines it as a binding before any benchmark runs. The last writes leave variable
// 4 at 7 (the final Ping), variable 3 a string (ARG(3, ARG(1)) after "levels/second.vek") and
// variable 0 at 2.5, which EngineScript checks.
constexpr char SCRIPT[] = R"(Engine() {
    ARG(0, 1.5)
    ARG(1, "levels/first.vek")
    Ping()
    inactive_update = FALSE;
    ARG(2, 3)
    ARG(3, ARG(0))
    Ping()
    draw_scenegraph = no;
    ARG(4, COLOR(1, 0.5, 0.25, 1))
    ARG(0, ARG(2))
    Ping()
    inactive_update = FALSE;
    ARG(1, "levels/second.vek")
    ARG(2, 4)
    Ping()
    draw_scenegraph = no;
    ARG(3, ARG(1))
    ARG(0, 2.5)
    Ping()
    inactive_update = FALSE;
})";

// Text the Ping binding runs, so every Ping stores 7 in variable 4.
constexpr char BINDING[] = "ARG(4, 7)";

// ---- The baseline: the same commands as plain records and a strcmp dispatch -----------------

struct PlainCommand {
    const char* name;
    bool assignment;
    // How many entries of values are used: 0 for a call, 1 for an assignment, 2 for an ARG store;
    // Execute switches on it.
    int valueCount;
    VALUE values[2];
};

VALUE Int(int value)
{
    VALUE v;
    v.SetInt(value);
    return v;
}
VALUE Float(float value)
{
    VALUE v;
    v.SetFloat(value);
    return v;
}
VALUE String(const char* value)
{
    VALUE v;
    v.SetString(value);
    return v;
}
VALUE Identifier(const char* value)
{
    VALUE v;
    v.SetIdentifier(value);
    return v;
}
// Sets only argIndex, so Resolve swaps in that host variable's current value, as ARG(n) does
// inside a command.
VALUE Arg(int index)
{
    VALUE v;
    v.argIndex = index;
    return v;
}
VALUE Colour(float r, float g, float b, float a)
{
    VALUE v;
    v.SetVector(VECTOR4(r, g, b, a));
    return v;
}

// Mirrors ARG(index, value): an int index first, as case 2 of Execute requires.
PlainCommand Store(int index, const VALUE& value) { return {"ARG", false, 2, {Int(index), value}}; }
PlainCommand Call(const char* name) { return {name, false, 0, {}}; }
PlainCommand Assign(const char* name, const char* value) { return {name, true, 1, {Identifier(value), VALUE()}}; }

struct PlainDispatch {
    VALUE variables[HOST_VARIABLE_COUNT];
    int inactiveUpdate = 0;
    int drawSceneGraph = 0;
    const char* bindingName = "Ping";
    // The Ping binding as a fixed command. Execute runs it when a zero-value call matches
    // bindingName.
    PlainCommand binding = Store(4, Int(7));
    std::vector<PlainCommand> script;

    PlainDispatch()
    {
        script = {
            Store(0, Float(1.5f)),   Store(1, String("levels/first.vek")), Call("Ping"),
            Assign("inactive_update", "FALSE"), Store(2, Int(3)), Store(3, Arg(0)), Call("Ping"),
            Assign("draw_scenegraph", "no"), Store(4, Colour(1.0f, 0.5f, 0.25f, 1.0f)), Store(0, Arg(2)),
            Call("Ping"), Assign("inactive_update", "FALSE"), Store(1, String("levels/second.vek")),
            Store(2, Int(4)), Call("Ping"), Assign("draw_scenegraph", "no"), Store(3, Arg(1)),
            Store(0, Float(2.5f)), Call("Ping"), Assign("inactive_update", "FALSE"),
        };
    }

    // Overwrites in place each value whose argIndex names a host variable. Store(3, Arg(0)) thus
    // copies whatever variable 0 holds when that command runs.
    void Resolve(PlainCommand& command)
    {
        for (int i = 0; i < command.valueCount; ++i) {
            const int index = command.values[i].argIndex;
            if (index >= 0 && index < HOST_VARIABLE_COUNT) {
                command.values[i] = variables[index];
                // Keeping the index lets the same command resolve again on the next Run. Without
                // it, later runs would reuse the value read in the first run.
                command.values[i].argIndex = index;
            }
        }
    }

    // Returns 0 on success and 4 on any unknown name or malformed command; Run counts the nonzero
    // results.
    int Execute(PlainCommand& command)
    {
        Resolve(command);
        if (command.assignment) {
            int* flag = nullptr;
            if (std::strcmp(command.name, "draw_scenegraph") == 0) flag = &drawSceneGraph;
            if (std::strcmp(command.name, "inactive_update") == 0) flag = &inactiveUpdate;
            // An unknown property, or a right-hand side that is not an identifier, fails.
            if (flag == nullptr || command.values[0].kind != VALUE_IDENTIFIER) return 4;
            *flag = IsTrue(command.values[0].text) ? 1 : 0;
            return 0;
        }
        switch (command.valueCount) {
        case 0:
            // Built-in commands without arguments are accepted and do nothing.
            if (std::strcmp(command.name, "Engine") == 0 || std::strcmp(command.name, "PopContentDirectory") == 0 ||
                std::strcmp(command.name, "UseCurrentDirectory") == 0 || std::strcmp(command.name, "exit") == 0 ||
                std::strcmp(command.name, "DumpSystemInfo") == 0)
                return 0;
            // Ping runs the binding through the same path, so each call costs a strcmp chain plus
            // one ARG store.
            if (std::strcmp(command.name, bindingName) == 0) return Execute(binding);
            return 4;
        case 2:
            // An index outside the host variables is ignored, yet the store still counts as a
            // success.
            if (std::strcmp(command.name, "ARG") == 0 && command.values[0].kind == VALUE_INT) {
                const int index = command.values[0].intValue;
                if (index >= 0 && index < HOST_VARIABLE_COUNT) variables[index] = command.values[1];
                return 0;
            }
            return 4;
        default: return 4;
        }
    }

    int Run()
    {
        int failures = 0;
        for (PlainCommand& command : script) failures += Execute(command) != 0 ? 1 : 0;
        return failures;
    }
};

// ---- The two measurements -----------------------------------------------------------------

void EngineScript(benchmark::State& state)
{
    VekEngine* engine = VekEngine::Instance();
    // Parsed once per benchmark run, outside the timed loop; only execution is timed.
    CommandTree script;
    if (script.Parse(SCRIPT, static_cast<int>(std::strlen(SCRIPT))) != ERROR_NONE ||
        script.ChildCount() != COMMANDS_PER_SCRIPT) {
        state.SkipWithError("the benchmark script does not parse");
        return;
    }
    // One run first to see that every command did its work (the handler reports failures
    // of children only in the log).
    engine->ExecuteCommand(&script);
    // 4 is set only by the binding and 0 by the last ARG. A failed command would leave one of them
    // different.
    if (engine->GetVariable(4)->intValue != 7 || engine->GetVariable(3)->kind != VALUE_STRING ||
        engine->GetVariable(0)->floatValue != 2.5f) {
        state.SkipWithError("the benchmark script did not run as intended");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->ExecuteCommand(&script));
        // Forces the stores into variables to be treated as visible each iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * COMMANDS_PER_SCRIPT);
}

void PlainBaseline(benchmark::State& state)
{
    PlainDispatch dispatch;
    if (dispatch.script.size() != COMMANDS_PER_SCRIPT) {
        state.SkipWithError("the baseline script has the wrong length");
        return;
    }
    // An untimed run that must succeed fully before timing.
    if (dispatch.Run() != 0 || dispatch.variables[4].intValue != 7) {
        state.SkipWithError("the baseline script did not run as intended");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(dispatch.Run());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * COMMANDS_PER_SCRIPT);
}

BENCHMARK(EngineScript);
BENCHMARK(PlainBaseline);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The instance must exist before the binding is created, and it stays alive across both
    // benchmarks.
    VekEngine::CreateInstance();
    // Builds CreateBinding("Ping", "ARG(4, 7)").
    const std::string createBinding = std::string("CreateBinding(\"Ping\", \"") + BINDING + "\")";
    if (VekEngine::Instance()->ExecuteScript(createBinding.c_str()) != ERROR_NONE) {
        std::fprintf(stderr, "could not create the binding\n");
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter keeps the results, so the ratio can be printed after the engine is gone.
    VekEngine::DeleteInstance();
    reporter.PrintRatio("engine/baseline", "EngineScript", "PlainBaseline",
                        std::to_string(COMMANDS_PER_SCRIPT) + "-command script");
    return 0;
}
