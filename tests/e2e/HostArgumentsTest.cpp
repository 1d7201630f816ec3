// What a host may hand the engine that it should not: out-of-range component types, null
// texts and records, files that are not regular files, over-long names, absolute paths.
// Each case runs on a freshly loaded library and states the code and the log it gives.

#include "LoadedEngine.h"
#include "ScratchDirectory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = VEK_E2E_FIXTURES;

// The error line BaseError writes for code text and detail, the detail cut to 255 characters.
std::string ErrorLine(const std::string& codeText, const std::string& detail)
{
    // An empty code text, as the renderer errors use, leaves two spaces after "ERROR:".
    return "*** ERROR: " + codeText + " " + detail.substr(0, 255) + "\n";
}

// Expected log when a script file cannot be opened: the open error and then the load error, both
// as file errors.
std::string NotOpened(const std::string& name)
{
    return ErrorLine("file error", "could not open '" + name + "'") +
           ErrorLine("file error", "Could not load script '" + name + "'");
}

struct HostCallCase {
    const char* call;
    // For CreateComponent cases this is 1 or 0; for the other cases it is the call's own return
    // code.
    std::function<int(Engine&)> run;  // the operation's code, or whether it returned an object
    int expected;
    std::string log;
};

TEST(HostArguments, BadArgumentsAreRefusedOrReadAsEmpty)
{
    // A zero-filled block, 16-byte aligned, gives RegisterObjectType a non-null record for the
    // null-name case; its contents are never inspected here.
    alignas(16) static char typeRecord[512] = {};
    auto* const record = reinterpret_cast<ObjectTypeInfo*>(typeRecord);
    // Turns a CreateComponent call into a case body that returns 1 for a created object and 0 for
    // null.
    auto created = [](EngineComponentType type, void* param) {
        return [=](Engine& engine) { return engine.CreateComponent(type, param) != nullptr ? 1 : 0; };
    };
    // Both a null and an empty command log a syntax error with an empty detail, "*** ERROR: syntax
    // error \n".
    const std::string emptySyntaxError = ErrorLine("syntax error", "");
    const std::vector<HostCallCase> cases = {
        {"CreateComponent(11)", created(static_cast<EngineComponentType>(11), nullptr), 0,
         ErrorLine("invalid argument", "CreateComponent type 11 not valid (0 to 10)")},
        {"CreateComponent(-1)", created(static_cast<EngineComponentType>(-1), nullptr), 0,
         ErrorLine("invalid argument", "CreateComponent type -1 not valid (0 to 10)")},
        {"CreateComponent(1000000)", created(static_cast<EngineComponentType>(1000000), nullptr), 0,
         ErrorLine("invalid argument", "CreateComponent type 1000000 not valid (0 to 10)")},
        {"CreateComponent(RENDERER, null)", created(RENDERER, nullptr), 0,
         ErrorLine("", "'' unknown renderer type") + ErrorLine("", "Creating RENDERER component failed")},
        {"ExecuteScript(null)", [](Engine& engine) { return engine.ExecuteScript(nullptr); }, ERROR_SYNTAX,
         emptySyntaxError},
        {"ExecuteScript(\"\")", [](Engine& engine) { return engine.ExecuteScript(""); }, ERROR_SYNTAX,
         emptySyntaxError},
        {"RunScript(null)", [](Engine& engine) { return engine.RunScript(nullptr); }, ERROR_FILE, NotOpened("")},
        {"WindowResized(-5, 100000)",
         [](Engine& engine) {
             // The rejected resize leaves the engine active, so Update still returns
             // ENGINE_ACTIVE.
             engine.WindowResized(-5, 100000);
             return static_cast<int>(engine.Update(0.0f));
         },
         ENGINE_ACTIVE, ErrorLine("invalid argument", "WindowResized -5x100000 not valid (0 to 16384)")},
        {"WindowResized(16385, 1) and (1, -1)",
         [](Engine& engine) {
             engine.WindowResized(16385, 1);
             engine.WindowResized(1, -1);
             return 0;
         },
         0,
         ErrorLine("invalid argument", "WindowResized 16385x1 not valid (0 to 16384)") +
             ErrorLine("invalid argument", "WindowResized 1x-1 not valid (0 to 16384)")},
        {"WindowResized(16384, 16384)",
         [](Engine& engine) {
             // 16384 is the inclusive upper bound and logs nothing.
             engine.WindowResized(16384, 16384);
             return 0;
         },
         0, ""},
        {"SetContentDirectory(null)",
         [](Engine& engine) {
             engine.SetContentDirectory(nullptr);
             return engine.ExecuteScript("AppendContentDirectory(\"sub\")");
         },
         ERROR_NONE, ""},
        {"SetVariableString(0, null)",
         [](Engine& engine) {
             // A null text is stored as an empty string and still counts as a string value.
             engine.SetVariableString(0, nullptr);
             const VALUE* stored = engine.GetVariable(0);
             return stored->kind == VALUE_STRING && stored->text[0] == '\0' ? 1 : 0;
         },
         1, ""},
        {"RegisterObjectType(null, record)",
         [&](Engine& engine) {
             engine.RegisterObjectType(nullptr, record);
             return 0;
         },
         0, ErrorLine("invalid argument", "RegisterObjectType '' needs a name and a type record")},
        {"RegisterObjectType(\"Ghost\", null)",
         [](Engine& engine) {
             engine.RegisterObjectType("Ghost", nullptr);
             return 0;
         },
         0, ErrorLine("invalid argument", "RegisterObjectType 'Ghost' needs a name and a type record")},
        {"SetLogCallback(null)",
         [](Engine& engine) {
             // With no callback the syntax error is still returned but never reaches the captured
             // log.
             engine.SetLogCallback(nullptr);
             return engine.ExecuteScript("Bogus()");  // reported to no one
         },
         ERROR_SYNTAX, ""},
        {"SetProgressCallback(null)",
         [](Engine& engine) {
             engine.SetProgressCallback(nullptr);
             return 0;
         },
         0, ""},
    };
    // Each case loads a fresh library, so no state carries over. The log is drained before the
    // call and after the unload, so load and unload messages stay out of the comparison.
    for (const HostCallCase& c : cases) {
        LoadedEngine engine;
        ASSERT_NE(engine.Get(), nullptr);
        LoadedEngine::TakeLog();
        EXPECT_EQ(c.run(*engine.Get()), c.expected) << c.call;
        EXPECT_EQ(LoadedEngine::TakeLog(), c.log) << c.call;
        engine.Unload();  // and the engine is still sound enough to be destroyed
        LoadedEngine::TakeLog();
    }
}

struct FileCase {
    const char* what;
    std::string name;
    std::string log;
};

TEST(HostArguments, OnlyRegularFilesOfNamableLengthAreReadAsScripts)
{
    ScratchDirectory scratch("files");
    // Opening a FIFO that has no writer for reading would block; the final check expects the
    // engine to refuse it without ever waiting.
    UnwrittenFifo fifo(scratch / "pipe.vek");
    const std::string directory = scratch / "folder.vek";
    fs::create_directories(directory);
    // An existing script whose path is too long to name a resource.
    const fs::path deep = scratch.Path() / std::string(120, 'd') / std::string(120, 'e');
    fs::create_directories(deep);
    const std::string longScript = (deep / "set_answer.vek").string();
    fs::copy_file(kFixtures + "/set_answer.vek", longScript);
    ASSERT_GT(longScript.size(), 255u);
    // Sized so the whole path is exactly 255 characters. For example, a 40-character scratch path
    // gives 40 + 1 + 214 n's = 255. At that length the name is still accepted and only the open
    // fails.
    const std::string name255 = scratch / std::string(255 - scratch.Path().string().size() - 1, 'n');

    const std::vector<FileCase> cases = {
        {"missing file", scratch / "missing.vek", NotOpened(scratch / "missing.vek")},
        {"directory", directory, NotOpened(directory)},
        {"FIFO without a writer", fifo.Path(), NotOpened(fifo.Path())},
        {"character device", "/dev/null", NotOpened("/dev/null")},
        {"255 characters", name255, NotOpened(name255)},
        {"existing file, path over 255 characters", longScript,
         ErrorLine("file error", "resource name longer than 255 characters '" + longScript + "'") +
             ErrorLine("file error", "Could not load script '" + longScript + "'")},
    };
    for (const FileCase& c : cases) {
        LoadedEngine engine;
        ASSERT_NE(engine.Get(), nullptr);
        LoadedEngine::TakeLog();
        EXPECT_EQ(engine->RunScript(c.name.c_str()), ERROR_FILE) << c.what;
        EXPECT_EQ(LoadedEngine::TakeLog(), c.log) << c.what;
        // Asked again, the same answer: nothing half-loaded was cached.
        EXPECT_EQ(engine->RunScript(c.name.c_str()), ERROR_FILE) << c.what;
        EXPECT_EQ(LoadedEngine::TakeLog(), c.log) << c.what;
        // set_answer.vek never ran, not even in the case where the file exists.
        EXPECT_NE(engine->GetVariable(0)->intValue, 42) << c.what;
    }
    EXPECT_FALSE(fifo.ReaderBlocked());
}

struct LogFileCase {
    const char* what;
    std::vector<std::string> contentDirectories;  // pushed in order before SetLogFile
    std::string name;                            // as the script names the log file
    std::string expectedPath;                    // where the log file must appear
};

TEST(HostArguments, LogFilesJoinRelativeNamesOnlyToANonEmptyDirectory)
{
    ScratchDirectory scratch("log_paths");
    fs::create_directories(scratch / "sub");
    const fs::path original = fs::current_path();
    // Relative log names land in the working directory, so it is set to the scratch directory and
    // restored after the loop.
    fs::current_path(scratch.Path());

    const std::vector<LogFileCase> cases = {
        {"empty stack: the working directory", {}, "plain.log", scratch / "plain.log"},
        {"relative to the content directory", {scratch / "sub"}, "relative.log", scratch / "sub/relative.log"},
        {"absolute, as it stands", {scratch / "sub"}, scratch / "absolute.log", scratch / "absolute.log"},
        {"empty content directory: the name alone", {""}, "bare.log", scratch / "bare.log"},
    };
    for (const LogFileCase& c : cases) {
        LoadedEngine engine;
        ASSERT_NE(engine.Get(), nullptr);
        for (const std::string& directory : c.contentDirectories) engine->SetContentDirectory(directory.c_str());
        const std::string command = "SetLogFile(\"" + c.name + "\")";
        EXPECT_EQ(engine->ExecuteScript(command.c_str()), ERROR_NONE) << c.what;
        // Logs a known error as the file's first line, which is checked by reading the file after
        // the unload; rfind at position 0 tests for that prefix.
        engine->ExecuteScript("Bogus()");
        engine.Unload();
        std::ifstream log(c.expectedPath);
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.rfind("*** ERROR: syntax error 'Bogus'\n", 0), 0u) << c.what << ": " << c.expectedPath;
    }
    fs::current_path(original);
}

struct DirectoryCase {
    const char* what;
    std::string script;
    std::string log;  // at LOG_MEDIUM
};

TEST(HostArguments, ContentDirectoriesJoinLikeLogFiles)
{
    const fs::path original = fs::current_path();
    // These cases run from the fixtures directory because the second one loads set_answer.vek by a
    // relative name.
    fs::current_path(kFixtures);
    const std::vector<DirectoryCase> cases = {
        {"appended to an empty directory", "Engine() { SetContentDirectory(\"\") AppendContentDirectory(\"sub\") }",
         "Content directory set to ''\nContent directory set to 'sub'\n"},
        {"the directory of a script from the working directory",
         "Engine() { RunScript(\"set_answer.vek\") UseCurrentDirectory() AppendContentDirectory(\"sub\") }",
         "Loading script resource 'set_answer.vek'...\n\t(first load)\n"
         "Content directory set to ''\nContent directory set to 'sub'\n"},
        {"absolute, as it stands", "Engine() { SetContentDirectory(\"data\") AppendContentDirectory(\"/srv/levels\") }",
         "Content directory set to 'data'\nContent directory set to '/srv/levels'\n"},
        {"relative, joined", "Engine() { SetContentDirectory(\"data\") AppendContentDirectory(\"levels\") }",
         "Content directory set to 'data'\nContent directory set to 'data/levels'\n"},
    };
    for (const DirectoryCase& c : cases) {
        LoadedEngine engine;
        ASSERT_NE(engine.Get(), nullptr);
        engine->ExecuteScript("SetLogLevel(LOG_MEDIUM)");
        LoadedEngine::TakeLog();
        EXPECT_EQ(engine->ExecuteScript(c.script.c_str()), ERROR_NONE) << c.what;
        const std::string log = LoadedEngine::TakeLog();
        const std::string finished = "-------------------------------- FINISHED SCRIPT ------------\n\n";
        // The whole log must match exactly: the executing line, the lines for the case, then the
        // finished banner. The second case shows that a script run from the working directory
        // gives an empty directory, to which "sub" is appended without a separator.
        EXPECT_EQ(log, "Executing script: '" + c.script + "'...\n" + c.log + finished) << c.what;
    }
    fs::current_path(original);
}

} // namespace
