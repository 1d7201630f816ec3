// The engine as a host sees it: the real library loaded with dlopen, driven only through
// the Engine interface and real scripts.

#include "LoadedEngine.h"
#include "OutputText.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = VEK_E2E_FIXTURES;

std::string Fixture(const std::string& name) { return kFixtures + "/" + name; }

// Gives "<null>" for a missing variable, so a failed check prints that text instead of
// dereferencing null.
std::string Text(const VALUE* value) { return value != nullptr ? value->text : "<null>"; }

class EngineHost : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(engine.Get(), nullptr);
        // TakeLog is static and the log outlives any one engine, so draining it here keeps earlier
        // messages out of each test's checks.
        LoadedEngine::TakeLog();
    }
    LoadedEngine engine;
};

// Two updates of 0.25 seconds make 2 frames in 0.50 seconds, and 2 / 0.5 gives the 4.00 average
// that the engine prints at LOG_LOW when it is unloaded.
TEST_F(EngineHost, LibraryCreatesTheEngineOnLoadAndDestroysItOnUnload)
{
    engine->ExecuteScript("SetLogLevel(LOG_LOW)");
    engine->Update(0.25f);
    engine->Update(0.25f);
    engine.Unload();
    // The library must be gone from the process before the second load, whose statistics are
    // expected to start again at zero.
    EXPECT_FALSE(LoadedEngine::IsLibraryResident());
    const std::string log = LoadedEngine::TakeLog();
    EXPECT_TRUE(Contains(log, "\n2 frames in 0.50 seconds (Average FPS: 4.00)\n")) << log;

    // A second load starts a fresh engine with zeroed statistics.
    LoadedEngine again;
    ASSERT_NE(again.Get(), nullptr);
    again->ExecuteScript("SetLogLevel(LOG_LOW)");
    again.Unload();
    EXPECT_TRUE(Contains(LoadedEngine::TakeLog(), "\n0 frames in 0.00 seconds (Average FPS: 0.00)\n"));
}

TEST_F(EngineHost, HostVariablesKeepKindAndRange)
{
    // A 200-character text comes back as its first 127 characters.
    engine->SetVariableString(0, std::string(200, 's').c_str());
    EXPECT_EQ(Text(engine->GetVariable(0)), std::string(127, 's'));
    EXPECT_EQ(engine->GetVariable(0)->kind, VALUE_STRING);

    engine->SetVariableVector3(1, VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(engine->GetVariable(1)->kind, VALUE_VECTOR);
    // Set from three components, the vector keeps w at zero.
    EXPECT_EQ(engine->GetVariable(1)->vector.w, 0.0f);

    engine->SetVariableInt(2, 7);
    engine->SetVariableFloat(2, 1.5f);
    EXPECT_EQ(engine->GetVariable(2)->kind, VALUE_FLOAT);
    EXPECT_EQ(engine->GetVariable(2)->intValue, 0);  // the setter cleared the other fields

    // Indices 5 and -1 lie outside the slots used here (0 to 4); the setters ignore them and the
    // getter returns null.
    engine->SetVariableInt(5, 1);
    engine->SetVariableInt(-1, 1);
    EXPECT_EQ(engine->GetVariable(5), nullptr);
    EXPECT_EQ(engine->GetVariable(-1), nullptr);
}

TEST_F(EngineHost, ScriptsReadHostVariablesWhenTheirCommandRuns)
{
    // The log file is named relative to the content directory.
    const fs::path directory = fs::temp_directory_path() / ("vek_args_" + std::to_string(::getpid()));
    fs::create_directories(directory);
    engine->SetContentDirectory(directory.c_str());
    engine->SetVariableString(0, Fixture("set_answer.vek").c_str());
    engine->SetVariableString(1, "from_arg.log");
    EXPECT_EQ(engine->RunScript(Fixture("uses_args.vek").c_str()), ERROR_NONE);
    EXPECT_EQ(engine->GetVariable(0)->kind, VALUE_INT);
    EXPECT_EQ(engine->GetVariable(0)->intValue, 42);
    EXPECT_TRUE(fs::exists(directory / "from_arg.log"));
    fs::remove_all(directory);
}

TEST_F(EngineHost, ErrorsAreReportedAndTheScriptCarriesOn)
{
    // RunScript still returns ERROR_NONE: each failing command is logged and skipped, and the text
    // in variable 4, set later in the script, proves it kept going.
    EXPECT_EQ(engine->RunScript(Fixture("errors.vek").c_str()), ERROR_NONE);
    const std::string log = LoadedEngine::TakeLog();
    EXPECT_TRUE(Contains(log, "*** ERROR: syntax error 'Bogus'\n")) << log;
    EXPECT_TRUE(Contains(log, "*** ERROR: invalid argument 'SetLogLevel'\n"));
    EXPECT_TRUE(Contains(log, "*** ERROR:  CreateComponent 'WINDOW' not valid\n"));
    EXPECT_TRUE(Contains(log, "*** ERROR:  'VULKAN' unknown renderer type\n*** ERROR:  Creating RENDERER component failed\n"));
    EXPECT_TRUE(Contains(log, "*** ERROR: invalid argument 'SPACESHIP'\n"));
    EXPECT_TRUE(Contains(log, "*** ERROR: syntax error 'DelayScript'\n"));  // whole seconds are no match
    EXPECT_EQ(Text(engine->GetVariable(4)), "still running");
}

TEST_F(EngineHost, MissingScriptsReturnTheFileError)
{
    EXPECT_EQ(engine->RunScript("no_such_script.vek"), ERROR_FILE);
    // A missing file logs two lines: the open failure first, then the failure to load the script.
    EXPECT_EQ(LoadedEngine::TakeLog(), "*** ERROR: file error could not open 'no_such_script.vek'\n"
                                       "*** ERROR: file error Could not load script 'no_such_script.vek'\n");
    // An unclosed block fails the whole command with ERROR_SYNTAX.
    EXPECT_EQ(engine->ExecuteScript("Engine() {"), ERROR_SYNTAX);
}

TEST_F(EngineHost, ExitQuitsButTheScriptFinishes)
{
    engine->RunScript(Fixture("exit_then_continue.vek").c_str());
    EXPECT_EQ(Text(engine->GetVariable(1)), "after exit");
    // After Exit the next Tick reports ENGINE_QUIT; activating again brings the following Update
    // back to ENGINE_ACTIVE.
    EXPECT_EQ(engine->Tick(), ENGINE_QUIT);
    engine->Activate(1);
    EXPECT_EQ(engine->Update(0.0f), ENGINE_ACTIVE);
}

TEST_F(EngineHost, DelayedScriptsRunOnceTheirTimeIsStrictlyPast)
{
    const std::string command = "DelayScript(\"" + Fixture("set_answer.vek") + "\", 0.5)";
    ASSERT_EQ(engine->ExecuteScript(command.c_str()), ERROR_NONE);
    engine->Update(0.25f);
    engine->Update(0.25f);  // exactly 0 left: waits one more pass
    EXPECT_NE(engine->GetVariable(0)->intValue, 42);
    // After three passes 0.75 seconds have gone by, which is past the 0.5 delay, so the script has
    // run.
    engine->Update(0.25f);
    EXPECT_EQ(engine->GetVariable(0)->intValue, 42);

    // A missing script is refused when it is scheduled, not when its time comes.
    EXPECT_EQ(engine->ExecuteScript("DelayScript(\"missing.vek\", 1.0)"), ERROR_FILE);
}

TEST_F(EngineHost, TextBindingsRunByNameAndAreNeverReplaced)
{
    // Both bindings use the name Boom. Only the first survives, so calling Boom runs
    // set_answer.vek and variable 0 ends up as 42, not 7.
    const std::string bind = "Engine() { CreateBinding(\"Boom\", \"RunScript(\\\"" + Fixture("set_answer.vek") +
                             "\\\")\") CreateBinding(\"Boom\", \"ARG(0, 7)\") }";
    ASSERT_EQ(engine->ExecuteScript(bind.c_str()), ERROR_NONE);
    EXPECT_EQ(engine->ExecuteScript("Boom()"), ERROR_NONE);
    EXPECT_EQ(engine->GetVariable(0)->intValue, 42);
    // An unbound name inside a block is logged as a syntax error, yet the command as a whole
    // returns ERROR_NONE.
    EXPECT_EQ(engine->ExecuteScript("Engine() { Unbound() }"), ERROR_NONE);
    EXPECT_TRUE(Contains(LoadedEngine::TakeLog(), "*** ERROR: syntax error 'Unbound'\n"));
}

TEST_F(EngineHost, ScriptsAreFoundThroughTheContentDirectoryAndCached)
{
    const fs::path original = fs::current_path();
    // The relative content directory "data" is resolved from the fixtures directory, and the
    // working directory is put back at the end.
    fs::current_path(kFixtures);
    engine->ExecuteScript("SetLogLevel(LOG_MEDIUM)");
    engine->SetContentDirectory("data");
    LoadedEngine::TakeLog();

    engine->RunScript("menu.vek");
    EXPECT_EQ(Text(engine->GetVariable(2)), "menu from data");
    std::string log = LoadedEngine::TakeLog();
    EXPECT_TRUE(Contains(log, "Loading script resource 'menu.vek'...\n\t(first load)\n")) << log;

    // The cache matches names without regard to case, so this run reuses the tree loaded for
    // menu.vek.
    engine->RunScript("MENU.VEK");  // names differ only in case: the cached tree
    EXPECT_FALSE(Contains(LoadedEngine::TakeLog(), "(first load)"));

    // With the content directory popped, relative names resolve against the working directory
    // again.
    engine->ExecuteScript("PopContentDirectory()");
    engine->RunScript("menu.vek");  // now the working directory's file
    EXPECT_EQ(Text(engine->GetVariable(2)), "menu from the working directory");
    fs::current_path(original);
}

TEST_F(EngineHost, ActivationControlsTheUpdatePass)
{
    engine->ExecuteScript("SetLogLevel(LOG_MEDIUM)");
    LoadedEngine::TakeLog();
    // A zero width deactivates the engine, so the update pass reports ENGINE_INACTIVE.
    engine->WindowResized(0, 480);
    EXPECT_EQ(engine->Update(0.1f), ENGINE_INACTIVE);
    engine->Activate(0);  // already inactive: no second message
    std::string log = LoadedEngine::TakeLog();
    EXPECT_EQ(log, "CALLED: VekEngine::WindowResized(0x480)\nEngine deactivated...\n");

    // inactive_update still lets Update report ENGINE_INACTIVE, but the pass is counted as a
    // frame.
    engine->ExecuteScript("inactive_update = TRUE");
    EXPECT_EQ(engine->Update(0.1f), ENGINE_INACTIVE);
    // Restoring the size and then activating could each reactivate the engine; the count below
    // requires the message to appear exactly once.
    engine->WindowResized(640, 480);
    engine->Activate(1);
    log = LoadedEngine::TakeLog();
    EXPECT_EQ(1, [&] {
        int count = 0;
        for (std::size_t at = log.find("Engine reactivated"); at != std::string::npos;
             at = log.find("Engine reactivated", at + 1))
            ++count;
        return count;
    }());
    engine.Unload();
    // Only the pass with inactive_update on counted as a frame.
    EXPECT_TRUE(Contains(LoadedEngine::TakeLog(), "\n1 frames in 0.10 seconds"));
}

TEST_F(EngineHost, EnginePropertiesAndSettingsCommands)
{
    // An unknown property is a syntax error, and a quoted text given to a boolean is an invalid
    // argument. AutoFeatureScaling takes ON but not the number 1.
    EXPECT_EQ(engine->ExecuteScript("warp_speed = TRUE"), ERROR_SYNTAX);
    EXPECT_EQ(engine->ExecuteScript("inactive_update = \"TRUE\""), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(engine->ExecuteScript("AutoFeatureScaling(ON)"), ERROR_NONE);
    EXPECT_EQ(engine->GetAutoFeatureScaling(), 1);
    EXPECT_EQ(engine->ExecuteScript("AutoFeatureScaling(1)"), ERROR_INVALID_ARGUMENT);
    // Floats far outside int's range are taken as the nearest int, never converted as they are.
    EXPECT_EQ(engine->ExecuteScript("Engine() { RendererWindowed(100000000000.0, -100000000000.0) "
                                    "RendererFullscreen(1024.0, 768, 32, 24, 100000000000.0) }"),
              ERROR_NONE);
    EXPECT_EQ(engine->ExecuteScript("Engine() { RendererWindowed(24, 8) RendererFullscreen(1024, 768, 32, 24, 8) "
                                    "SetTextureScaling(0.5, 256) SetProfileLevel(PROFILE_HIGH) "
                                    "SetLogSpecial(LOG_BASE_ERRORS) TreatSeriousErrorsAsFatal(yes) }"),
              ERROR_NONE);
    // Only these three errors appear, so the out-of-range floats and the settings commands above
    // logged nothing.
    EXPECT_EQ(LoadedEngine::TakeLog(), "*** ERROR: syntax error 'warp_speed'\n"
                                       "*** ERROR: invalid argument 'inactive_update'\n"
                                       "*** ERROR: invalid argument 'AutoFeatureScaling'\n");
}

TEST_F(EngineHost, SystemInformationUsesTheEngineTexts)
{
    engine->ExecuteScript("Engine() { SetLogLevel(LOG_LOW) DumpSystemInfo() }");
    const std::string log = LoadedEngine::TakeLog();
    EXPECT_TRUE(Contains(log, "\nSYSTEM INFORMATION:\nOS: Linux ")) << log;
    EXPECT_TRUE(Contains(log, " build "));
}

TEST_F(EngineHost, CommandsThatNeedLaterSubsystemsSayWhatIsMissing)
{
    // CreateLightmap fails on the missing heightmap, Possess does nothing without a world, and a
    // block after GetComponent is a syntax error.
    EXPECT_EQ(engine->ExecuteScript("CreateLightmap(\"h.bmp\", \"h_lightmap.bmp\", 5)"), ERROR_FILE);  // no such heightmap
    EXPECT_EQ(engine->ExecuteScript("Possess(Entity, \"hero\")"), ERROR_NONE);  // no world: nothing
    EXPECT_EQ(engine->ExecuteScript("GetComponent(WORLD) { }"), ERROR_SYNTAX);
    const std::string log = LoadedEngine::TakeLog();
    EXPECT_TRUE(Contains(log, "*** ERROR: file error could not open 'h.bmp'\n")) << log;
    EXPECT_TRUE(Contains(log, "*** ERROR: syntax error 'GetComponent'\n"));
}

} // namespace

namespace {

// The prompt is a plain function pointer and cannot capture anything, so the callback and the test
// share these globals.
std::string g_promptAnswer;
std::string g_promptTitle;

// Records the title and reports a cancel (0) when no answer is set. Otherwise it copies the
// answer, cut to outSize by snprintf, and returns 1.
int AnswerPrompt(const char* title, const char*, const char*, const char*, char* out, int outSize)
{
    g_promptTitle = title;
    if (g_promptAnswer.empty()) return 0;
    std::snprintf(out, static_cast<std::size_t>(outSize), "%s", g_promptAnswer.c_str());
    return 1;
}

TEST_F(EngineHost, FilePromptsAskTheHostInstalledPrompt)
{
    // The setter is looked up by name in the loaded library rather than reached through the Engine
    // interface.
    auto setPrompt = reinterpret_cast<SetFilePromptFunction>(dlsym(engine.Handle(), "VekSetFilePrompt"));
    ASSERT_NE(setPrompt, nullptr);
    setPrompt(AnswerPrompt);

    g_promptAnswer = Fixture("set_answer.vek");
    EXPECT_EQ(engine->ExecuteScript("RunScript(FILENAME_PROMPT)"), ERROR_NONE);
    EXPECT_EQ(g_promptTitle, "Open");
    EXPECT_EQ(engine->GetVariable(0)->intValue, 42);

    g_promptAnswer.clear();  // cancelled: the value is the empty text
    EXPECT_EQ(engine->ExecuteScript("ARG(3, FILENAME_PROMPT)"), ERROR_NONE);
    EXPECT_EQ(engine->GetVariable(3)->kind, VALUE_STRING);
    EXPECT_EQ(Text(engine->GetVariable(3)), "");
    // An empty file name opens nothing, so RunScript gives ERROR_FILE.
    EXPECT_EQ(engine->ExecuteScript("RunScript(FILENAME_PROMPT)"), ERROR_FILE);  // nothing to open
}

} // namespace
