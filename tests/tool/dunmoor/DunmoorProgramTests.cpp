// The dunmoor program, run for real and driven as a user would through its test driver. A
// stand-in engine library records the engine calls; its lines and the driver's reports
// share one trace, in the order they happened.

#include "ProgramRun.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const char START_SCRIPT_CALL[] = "RunScript \"Dunmoor.vek\"";
const char OPEN_HEIGHTMAP_DIALOG[] = "dialog \"Open Heightmap File\" \"24 bit color bitmap (.bmp)\" \"*.bmp\" \"\"";
const char OPEN_SCRIPT_DIALOG[] = "dialog \"Open Vek Script\" \"Vek Script (.vek)\" \"*.vek\" \"\"";
const char MARK_CHANGED_SCRIPT[] = "ExecuteScript \"Engine() { MakeResourceDirty(ARG(3)); }\"";
const char ENGINE_FAILURE_MESSAGE[] = "\n\n*** ERROR: Could not initialize engine! ***\n\n";

ProgramRunOptions WithEngine(const std::string& library, const std::string& driverScript)
{
    ProgramRunOptions options;
    options.program = DUNMOOR_PROGRAM;
    options.arguments = {"--engine", library};
    options.driverScript = driverScript;
    return options;
}

ProgramRunOptions WithFakeEngine(const std::string& driverScript)
{
    return WithEngine(FAKE_ENGINE_LIBRARY, driverScript);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The engine calls of the form's initial update, in order; the window handle is checked
// separately.
Lines StartUpCalls(const std::string& contentDirectory = DUNMOOR_DATA_DIR)
{
    return {"library loaded",         "GetVekInstance", "VekSetFilePrompt set",
            "SetProgressCallback set", "SetLogCallback set", "CreateComponent 0 <window>", "SetContentDirectory " + Quoted(contentDirectory),
            START_SCRIPT_CALL};
}

// The trace without idle calls, with the window handle of "CreateComponent 0" replaced by
// <window> once it is checked to be a real handle.
Lines Calls(const ProgramRunResult& result)
{
    const std::string windowCall = "CreateComponent 0 ";
    Lines calls = WithoutIdleCalls(result.trace);
    for (std::string& line : calls) {
        if (line.rfind(windowCall, 0) != 0) continue;
        const std::string handle = line.substr(windowCall.size());
        EXPECT_TRUE(!handle.empty() && handle != "0" &&
                    handle.find_first_not_of("0123456789") == std::string::npos)
            << "the engine got no window: " << line;
        line = windowCall + "<window>";
    }
    return calls;
}

// What happened between the start-up and the unloading of the engine.
Lines BetweenStartUpAndExit(const ProgramRunResult& result)
{
    EXPECT_TRUE(result.finished) << "the program did not end";
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const Lines calls = Calls(result);
    const Lines startUp = StartUpCalls();
    if (calls.size() < startUp.size() + 1 || !std::equal(startUp.begin(), startUp.end(), calls.begin()) ||
        calls.back() != "library unloaded") {
        ADD_FAILURE() << "unexpected start or end of the trace:\n" << ::testing::PrintToString(calls);
        return {};
    }
    return Lines(calls.begin() + static_cast<std::ptrdiff_t>(startUp.size()), calls.end() - 1);
}

std::string Driver(const Lines& commands)
{
    std::string script;
    for (const std::string& command : commands) script += command + "\n";
    return script + "quit\n";
}

long IndexOf(const Lines& lines, const std::string& wanted)
{
    const auto found = std::find(lines.begin(), lines.end(), wanted);
    return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

TEST(DunmoorStartUp, LoadsTheEngineGivesItTheRenderAreaAndRunsTheStartScript)
{
    const ProgramRunResult result = RunProgram(WithFakeEngine(Driver({"report render-area", "idle 300"})));
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;

    // The handle given to the engine is the render area's native window.
    std::string handle;
    for (const std::string& line : result.trace) {
        if (line.rfind("render-area ", 0) == 0) handle = line.substr(std::string("render-area ").size());
    }
    ASSERT_FALSE(handle.empty());
    EXPECT_NE(handle, "0") << "the render area has no native window";
    EXPECT_NE(IndexOf(result.trace, "CreateComponent 0 " + handle), -1) << ::testing::PrintToString(result.trace);

    Lines expected = StartUpCalls();
    expected.push_back("render-area <window>");
    expected.push_back("library unloaded");
    Lines calls = Calls(result);
    std::replace(calls.begin(), calls.end(), "render-area " + handle, std::string("render-area <window>"));
    EXPECT_EQ(calls, expected);

    // The engine is ticked while the program idles, and only once it is set up.
    const long firstTick = IndexOf(result.trace, "Tick");
    EXPECT_GT(firstTick, IndexOf(result.trace, START_SCRIPT_CALL));
    EXPECT_LT(firstTick, IndexOf(result.trace, "library unloaded"));

    for (const char* script : {"Dunmoor.vek", "AddTerrainNoLightmap.vek", "GenerateLightmap.vek",
                               "AddTerrainWithLightmap.vek"})
        EXPECT_TRUE(fs::exists(fs::path(DUNMOOR_DATA_DIR) / script)) << script;
}

TEST(DunmoorStartUp, FindsTheEngineAndItsScriptsWhereTheyAreInstalled)
{
    // The library beside the program, as in the build tree, or in the installed library
    // directory; the scripts in share/dunmoor.
    for (const char* libraryDirectory : {"bin", "bin/" INSTALLED_LIBRARY_RELATIVE}) {
        SCOPED_TRACE(libraryDirectory);
        TemporaryDirectory prefix;
        const fs::path bin = fs::path(prefix.Path()) / "bin";
        const fs::path library = fs::path(prefix.Path()) / libraryDirectory;
        const fs::path data = fs::path(prefix.Path()) / "share" / "dunmoor";
        for (const fs::path& directory : {bin, library, data}) fs::create_directories(directory);
        fs::copy_file(DUNMOOR_PROGRAM, bin / "dunmoor");
        fs::copy_file(FAKE_ENGINE_LIBRARY, library / "libVekEngine.so");
        fs::copy_file(fs::path(DUNMOOR_DATA_DIR) / "Dunmoor.vek", data / "Dunmoor.vek");

        ProgramRunOptions options;
        options.program = (bin / "dunmoor").string();
        options.driverScript = Driver({});
        options.unsetEnvironment = {"LD_LIBRARY_PATH"};
        const ProgramRunResult result = RunProgram(options);

        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        Lines expected = StartUpCalls(data.string());
        expected.push_back("library unloaded");
        EXPECT_EQ(Calls(result), expected);
    }
}

TEST(DunmoorStartUp, ExplainsItsOptionsWithoutADisplay)
{
    ProgramRunOptions options;
    options.program = DUNMOOR_PROGRAM;
    options.arguments = {"--help"};
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.offscreen = false;
    ProgramRunResult result = RunProgram(options);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_NE(result.standardOutput.find("--engine <path>"), std::string::npos) << result.standardOutput;

    options.arguments = {"--version"};
    result = RunProgram(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.standardOutput.find("Dunmoor 1.0.0.1"), std::string::npos) << result.standardOutput;
}

// ---------------------------------------------------------------------------------------
// The frame and the form

struct ExpectedControl {
    const char* name;
    const char* className;
    const char* text;
    int x, y, width, height;  // dialog units
};

int DialogToPixels(int value, int base, int divisor) { return (value * base + divisor / 2) / divisor; }

TEST(DunmoorFrame, ShowsTheMenusStatusBarFormAndAboutBox)
{
    const ProgramRunResult result =
        RunProgram(WithFakeEngine(Driver({"report frame", "report status", "report form", "report spin",
                                          "report bar", "about"})));
    const Lines lines = BetweenStartUpAndExit(result);
    ASSERT_FALSE(lines.empty());

    const Lines frame(lines.begin(), lines.begin() + 7);
    EXPECT_EQ(frame, (Lines{"frame \"Dunmoor\" 667 498", "menu \"&File\" \"E&xit\"",
                            "menu \"&View\" \"&Toolbar\" \"&Status Bar\"", "menu \"&Help\" \"&About Dunmoor...\"",
                            "toolbar shown", "statusbar shown", "status \"Ready\" \"\" \"\" \"\""}));

    // Every control where the form's template puts it, in dialog units of the form's font.
    int baseX = 0;
    int baseY = 0;
    std::istringstream units(lines.at(7));
    std::string word;
    units >> word >> baseX >> baseY;
    ASSERT_EQ(word, "units");
    ASSERT_GT(baseX, 0);
    ASSERT_GT(baseY, 0);
    const auto pixels = [&](int x, int y, int width, int height) {
        const int left = DialogToPixels(x, baseX, 4);
        const int top = DialogToPixels(y, baseY, 8);
        return std::to_string(left) + " " + std::to_string(top) + " " +
               std::to_string(DialogToPixels(x + width, baseX, 4) - left) + " " +
               std::to_string(DialogToPixels(y + height, baseY, 8) - top);
    };
    const std::string formSize = "form " + std::to_string(DialogToPixels(438, baseX, 4)) + " " +
                                 std::to_string(DialogToPixels(262, baseY, 8));
    EXPECT_EQ(lines.at(8), formSize);

    const ExpectedControl controls[] = {
        {"control1000", "QPushButton", "1. Open heightmap file...", 16, 14, 103, 15},
        {"control1001", "QPushButton", "2. Load environment script...", 16, 37, 103, 14},
        {"control1002", "QPushButton", "3. Generate lightmap...", 16, 60, 102, 14},
        {"control1003", "QProgressBar", "", 7, 241, 123, 14},
        {"control1008", "RenderArea", "", 140, 13, 291, 242},
        {"control1014", "BlurLevelSpinBox", "5", 15, 93, 26, 14},
        {"labelBlurLevel", "QLabel", "Blur level:", 16, 83, 32, 8},
        {"labelNavigate", "QLabel", "Use the arrow keys to navigate the terrain:", 140, 2, 140, 8},
        {"labelProgress", "QLabel", "Progress:", 8, 230, 38, 8},
    };
    Lines expectedControls;
    for (const ExpectedControl& control : controls) {
        expectedControls.push_back(std::string("control ") + control.name + " " + control.className + " " +
                                   Quoted(control.text) + " " +
                                   pixels(control.x, control.y, control.width, control.height));
    }
    const auto firstControl = lines.begin() + 9;
    EXPECT_EQ(Lines(firstControl, firstControl + static_cast<std::ptrdiff_t>(expectedControls.size())),
              expectedControls);

    const Lines rest(firstControl + static_cast<std::ptrdiff_t>(expectedControls.size()), lines.end());
    EXPECT_EQ(rest, (Lines{"spin 5 0 20", "bar 0 0 99",
                           "about \"About Dunmoor\" \"Dunmoor Version 1.0\" "
                           "\"Use the arrow keys to navigate the terrain view.\" icon"}));
}

TEST(DunmoorFrame, ArrowKeysNeverReachTheFormsControls)
{
    // The blur level's up-down would step on Up and Down; the arrows belong to the engine.
    const ProgramRunResult result = RunProgram(WithFakeEngine(
        Driver({"activate", "key control1014 Up", "key control1014 Up", "key control1013 Down", "key control1000 Right",
                "report spin", "step-spin 1", "report spin"})));
    EXPECT_EQ(BetweenStartUpAndExit(result), (Lines{"spin 5 0 20", "spin 6 0 20"}));
}

TEST(DunmoorFrame, CtrlQQuits)
{
    // Were the shortcut ignored, the driver would go on to report the status.
    const ProgramRunResult result =
        RunProgram(WithFakeEngine("activate\nshortcut Ctrl+Q\nidle 500\nreport status\nquit\n"));
    EXPECT_EQ(BetweenStartUpAndExit(result), Lines{});
}

TEST(DunmoorFrame, PassesTheFramesActivationToTheEngine)
{
    const ProgramRunResult result = RunProgram(WithFakeEngine(
        Driver({"activate", "report spin", "deactivate", "report spin", "activate", "report spin"})));
    ASSERT_TRUE(result.finished);
    // How often the window system activates the frame while it appears is its own affair;
    // after that the engine follows each change.
    Lines activations;
    for (const std::string& line : result.trace) {
        if (line.rfind("Activate ", 0) == 0 || line.rfind("spin ", 0) == 0 || line == START_SCRIPT_CALL)
            activations.push_back(line);
    }
    const auto started = std::find(activations.begin(), activations.end(), START_SCRIPT_CALL);
    ASSERT_NE(started, activations.end());
    const auto firstReport = std::find(started, activations.end(), "spin 5 0 20");
    ASSERT_NE(firstReport, activations.end());
    ASSERT_NE(firstReport, started + 1) << "the frame was never activated";
    EXPECT_EQ(*(firstReport - 1), "Activate 1");
    EXPECT_EQ(Lines(firstReport, firstReport + std::min<std::ptrdiff_t>(5, activations.end() - firstReport)),
              (Lines{"spin 5 0 20", "Activate 0", "spin 5 0 20", "Activate 1", "spin 5 0 20"}));
}

// ---------------------------------------------------------------------------------------
// The three steps

TEST(DunmoorSteps, CancelledDialogsRunNoScript)
{
    const std::string overlongPath = "/" + std::string(300, 'd') + "/valley.bmp";
    const ProgramRunResult result = RunProgram(WithFakeEngine(
        Driver({"cancel", "click control1000", "cancel", "click control1001", "answer " + overlongPath,
                "click control1000", "click control1002"})));
    // A path too long for the form's path buffer fails the dialog as a cancel does.
    EXPECT_EQ(BetweenStartUpAndExit(result), (Lines{OPEN_HEIGHTMAP_DIALOG, OPEN_SCRIPT_DIALOG, OPEN_HEIGHTMAP_DIALOG}));
    EXPECT_NE(result.standardError.find("longer than 259 characters"), std::string::npos);
}

TEST(DunmoorSteps, OpeningAHeightmapDerivesTheLightmapBesideIt)
{
    const std::string longName(70, 'n');
    const std::map<std::string, std::string> cases = {
        {"/maps/valley.bmp", "/maps/valley_lightmap.bmp"},
        {"/maps/valley.old.bmp", "/maps/valley_lightmap.bmp"},
        {"/maps.v2/hills", "/maps.v2/hills_lightmap.bmp"},
        {"maps\\valley.bmp", "maps/valley_lightmap.bmp"},
        {"/valley.bmp", "/valley_lightmap.bmp"},
        // No directory at all: the lightmap goes beside it, not into the root directory.
        {"valley.bmp", "valley_lightmap.bmp"},
        // File names are cut to 63 characters; directories, however long, are not names.
        {"/maps/" + longName + ".bmp", "/maps/" + longName.substr(0, 63) + "_lightmap.bmp"},
        {"/" + longName + "/valley.bmp", "/" + longName + "/valley_lightmap.bmp"},
        {"/" + std::string(63, 'd') + "\\hills.bmp", "/" + std::string(63, 'd') + "/hills_lightmap.bmp"},
    };
    Lines commands;
    Lines expected;
    for (const auto& [heightmap, lightmap] : cases) {
        commands.push_back("answer " + heightmap);
        commands.push_back("click control1000");
        expected.insert(expected.end(), {OPEN_HEIGHTMAP_DIALOG, "SetVariableString 0 " + Quoted(heightmap),
                                         "SetVariableString 1 " + Quoted(lightmap),
                                         "RunScript \"AddTerrainNoLightmap.vek\""});
    }
    EXPECT_EQ(BetweenStartUpAndExit(RunProgram(WithFakeEngine(Driver(commands)))), expected);
}

TEST(DunmoorSteps, PathsTheEngineWouldCutAreRefusedAndTheFormerHeightmapStays)
{
    // The engine keeps 127 characters of a host variable's text. A heightmap of 120 has a
    // lightmap of 129; one of 200 is too long itself. Both go no further than the message,
    // and step 3 still makes the lightmap of the heightmap opened before them.
    const std::string directory = "/" + std::string(108, 'd');
    const std::string nearLimit = directory + "/valley.bmp";
    const std::string overLimit = directory + "/" + std::string(88, 'v') + ".bmp";
    const std::string script = directory + "/" + std::string(30, 's') + ".vek";
    ASSERT_EQ(nearLimit.size(), 120u);
    const std::string limit = "' is longer than the 127 characters the engine takes; choose a shorter path";
    const ProgramRunResult result = RunProgram(WithFakeEngine(
        Driver({"answer /maps/valley.bmp", "click control1000", "answer " + nearLimit, "click control1000",
                "report status", "answer " + overLimit, "click control1000", "answer " + script, "click control1001",
                "click control1002"})));
    EXPECT_EQ(BetweenStartUpAndExit(result),
              (Lines{OPEN_HEIGHTMAP_DIALOG, "SetVariableString 0 \"/maps/valley.bmp\"",
                     "SetVariableString 1 \"/maps/valley_lightmap.bmp\"", "RunScript \"AddTerrainNoLightmap.vek\"",
                     OPEN_HEIGHTMAP_DIALOG,
                     "message \"Could not open the heightmap '" + nearLimit + "': the lightmap path '" + directory +
                         "/valley_lightmap.bmp" + limit + "\"",
                     "status \"Could not open the heightmap '" + nearLimit + "'\" \"\" \"\" \"\"",
                     OPEN_HEIGHTMAP_DIALOG,
                     "message \"Could not open the heightmap '" + overLimit + "': the heightmap path '" + overLimit +
                         limit + "\"",
                     OPEN_SCRIPT_DIALOG,
                     "message \"Could not run the environment script '" + script + "': the script path '" + script +
                         limit + "\"",
                     "SetVariableString 0 \"/maps/valley.bmp\"", "SetVariableString 1 \"/maps/valley_lightmap.bmp\"",
                     "SetVariableInt 2 5", "RunScript \"GenerateLightmap.vek\"",
                     "RunScript \"AddTerrainWithLightmap.vek\"", "bar-set 0 wait"}));
}

TEST(DunmoorSteps, EnvironmentScriptRebuildsTheTerrainFromTheCurrentHeightmap)
{
    const ProgramRunResult result = RunProgram(WithFakeEngine(
        Driver({"answer /scripts/noon.vek", "click control1001", "answer /maps/valley.bmp", "click control1000",
                "answer /scripts/evening.vek", "click control1001"})));
    EXPECT_EQ(BetweenStartUpAndExit(result),
              (Lines{// Before any heightmap: the terrain script gets an empty path.
                     // Each chosen script is flagged dirty first, so that an edited one is read again.
                     OPEN_SCRIPT_DIALOG, "SetVariableString 3 \"/scripts/noon.vek\"", MARK_CHANGED_SCRIPT,
                     "RunScript \"/scripts/noon.vek\"", "SetVariableString 0 \"\"",
                     "RunScript \"AddTerrainNoLightmap.vek\"",
                     OPEN_HEIGHTMAP_DIALOG, "SetVariableString 0 \"/maps/valley.bmp\"",
                     "SetVariableString 1 \"/maps/valley_lightmap.bmp\"", "RunScript \"AddTerrainNoLightmap.vek\"",
                     OPEN_SCRIPT_DIALOG, "SetVariableString 3 \"/scripts/evening.vek\"", MARK_CHANGED_SCRIPT,
                     "RunScript \"/scripts/evening.vek\"",
                     "SetVariableString 0 \"/maps/valley.bmp\"", "RunScript \"AddTerrainNoLightmap.vek\""}));
}

TEST(DunmoorSteps, GeneratingBeforeAHeightmapIsOpenedDoesNothing)
{
    const ProgramRunResult result =
        RunProgram(WithFakeEngine(Driver({"click control1002", "report cursor", "report bar"})));
    EXPECT_EQ(BetweenStartUpAndExit(result), (Lines{"cursor -1", "bar 0 0 99"}));
}

TEST(DunmoorSteps, GeneratingGivesTheEngineTheBlurLevelAtThatMoment)
{
    const Lines generate = {"RunScript \"GenerateLightmap.vek\"", "RunScript \"AddTerrainWithLightmap.vek\"",
                            "bar-set 0 wait"};
    const auto generation = [&](int blurLevel) {
        Lines calls{"SetVariableString 0 \"/maps/valley.bmp\"", "SetVariableString 1 \"/maps/valley_lightmap.bmp\"",
                    "SetVariableInt 2 " + std::to_string(blurLevel)};
        calls.insert(calls.end(), generate.begin(), generate.end());
        return calls;
    };
    const ProgramRunResult result = RunProgram(WithFakeEngine(
        Driver({"answer /maps/valley.bmp", "click control1000", "click control1002", "step-spin -2",
                "click control1002", "step-spin 100", "click control1002", "step-spin -100", "click control1002",
                "report cursor"})));

    Lines expected = {OPEN_HEIGHTMAP_DIALOG, "SetVariableString 0 \"/maps/valley.bmp\"",
                      "SetVariableString 1 \"/maps/valley_lightmap.bmp\"", "RunScript \"AddTerrainNoLightmap.vek\""};
    // The initial 5, then two down, then as far up and down as the up-down goes.
    for (const int blurLevel : {5, 3, 20, 0}) {
        const Lines calls = generation(blurLevel);
        expected.insert(expected.end(), calls.begin(), calls.end());
    }
    expected.push_back("cursor -1");
    EXPECT_EQ(BetweenStartUpAndExit(result), expected);
}

// The messages shown and the status pane's text (without the lock indicators), in order.
Lines MessagesAndStatus(const Lines& trace)
{
    Lines kept;
    for (const std::string& line : trace) {
        if (line.rfind("message ", 0) == 0) kept.push_back(line);
        else if (line.rfind("status \"", 0) == 0) kept.push_back(line.substr(0, line.find('"', 8) + 1));
    }
    return kept;
}

TEST(DunmoorSteps, StepErrorsNameTheirFileAndTheStatusBarTellsHowTheStepEnded)
{
    const std::string engineError = "\\n*** ERROR: file error could not open '";
    // Every heightmap fails to open, yet the engine has its paths, so step 3 works between
    // two such failures; the second failure must not leave the lightmap announced.
    ProgramRunOptions options = WithFakeEngine(
        Driver({"answer /maps/valley.bmp", "click control1000", "report status", "click control1002", "report status",
                "answer /maps/hills.bmp", "click control1000", "report status"}));
    options.environment["FAKE_VEK_ERROR_ON"] = "AddTerrainNoLightmap.vek";
    const ProgramRunResult failedOpening = RunProgram(options);
    EXPECT_EQ(MessagesAndStatus(failedOpening.trace),
              (Lines{"message \"Could not open the heightmap '/maps/valley.bmp':" + engineError + "AddTerrainNoLightmap.vek'\"",
                     "status \"Could not open the heightmap '/maps/valley.bmp'\"",
                     "status \"Lightmap written to /maps/valley_lightmap.bmp\"",
                     "message \"Could not open the heightmap '/maps/hills.bmp':" + engineError + "AddTerrainNoLightmap.vek'\"",
                     "status \"Could not open the heightmap '/maps/hills.bmp'\""}));

    // A failed step 3 is shown once both of its scripts have run, and nothing is announced.
    options.driverScript = Driver({"answer /maps/valley.bmp", "click control1000", "click control1002", "report status"});
    options.environment["FAKE_VEK_ERROR_ON"] = "GenerateLightmap.vek";
    const ProgramRunResult failedLightmap = RunProgram(options);
    const std::string message = "message \"Could not make the lightmap '/maps/valley_lightmap.bmp' of the heightmap "
                                "'/maps/valley.bmp':" + engineError + "GenerateLightmap.vek'\"";
    EXPECT_EQ(MessagesAndStatus(failedLightmap.trace),
              (Lines{message, "status \"Could not make the lightmap '/maps/valley_lightmap.bmp' of the heightmap "
                              "'/maps/valley.bmp'\""}));
    EXPECT_GT(IndexOf(failedLightmap.trace, message), IndexOf(failedLightmap.trace, "RunScript \"AddTerrainWithLightmap.vek\""));
    // The engine's log reaches standard error.
    EXPECT_NE(failedLightmap.standardError.find("*** ERROR: file error could not open 'GenerateLightmap.vek'"),
              std::string::npos);
}

TEST(DunmoorSteps, AnEnvironmentScriptBeforeAnyHeightmapReportsNoMissingTerrain)
{
    // The terrain script runs on the empty path and fails there; the user opened nothing.
    ProgramRunOptions options = WithFakeEngine(Driver({"answer /scripts/noon.vek", "click control1001", "report status"}));
    options.environment["FAKE_VEK_ERROR_ON"] = "AddTerrainNoLightmap.vek";
    const ProgramRunResult result = RunProgram(options);
    EXPECT_NE(IndexOf(result.trace, "RunScript \"AddTerrainNoLightmap.vek\""), -1);
    EXPECT_EQ(MessagesAndStatus(result.trace), Lines{"status \"Ready\""});
}

TEST(DunmoorSteps, ProgressMovesTheBarOncePerWholePercent)
{
    ProgramRunOptions options = WithFakeEngine(
        Driver({"answer /maps/valley.bmp", "click control1000", "click control1002", "report bar",
                "click control1002", "report bar"}));
    // The second run starts at the percent the first ended on: the bar, reset to 0 in the
    // meantime, is not moved by it.
    options.environment["FAKE_VEK_PROGRESS"] = "0.005 0.009 0.011;0.012 0.5 0.999";
    const Lines lines = BetweenStartUpAndExit(RunProgram(options));

    const auto generateAt = std::find(lines.begin(), lines.end(), "RunScript \"GenerateLightmap.vek\"");
    ASSERT_NE(generateAt, lines.end());
    EXPECT_EQ(Lines(generateAt, lines.end()),
              (Lines{"RunScript \"GenerateLightmap.vek\"", "progress 0.005", "progress 0.009", "progress 0.011",
                     "bar-set 1 wait", "RunScript \"AddTerrainWithLightmap.vek\"", "bar-set 0 wait", "bar 0 0 99",
                     "SetVariableString 0 \"/maps/valley.bmp\"", "SetVariableString 1 \"/maps/valley_lightmap.bmp\"",
                     "SetVariableInt 2 5", "RunScript \"GenerateLightmap.vek\"", "progress 0.012", "progress 0.5",
                     "bar-set 50 wait", "progress 0.999", "bar-set 99 wait", "RunScript \"AddTerrainWithLightmap.vek\"",
                     "bar-set 0 wait", "bar 0 0 99"}));
}

TEST(DunmoorSteps, EngineFilePromptsShowTheProgramsFileDialog)
{
    ProgramRunOptions options = WithFakeEngine(Driver({"answer /maps/valley.bmp", "answer /scripts/chosen.vek",
                                                       "click control1000", "answer /maps/valley.bmp", "cancel",
                                                       "click control1000"}));
    options.environment["FAKE_VEK_PROMPT_ON"] = "AddTerrainNoLightmap.vek";
    const Lines lines = BetweenStartUpAndExit(RunProgram(options));
    const Lines heightmapCalls = {"SetVariableString 0 \"/maps/valley.bmp\"",
                                  "SetVariableString 1 \"/maps/valley_lightmap.bmp\"",
                                  "RunScript \"AddTerrainNoLightmap.vek\"", "dialog \"Open\" \"All Files\" \"*\" \"content\""};
    Lines expected = {OPEN_HEIGHTMAP_DIALOG};
    expected.insert(expected.end(), heightmapCalls.begin(), heightmapCalls.end());
    expected.push_back("prompt \"/scripts/chosen.vek\"");
    expected.push_back(OPEN_HEIGHTMAP_DIALOG);
    expected.insert(expected.end(), heightmapCalls.begin(), heightmapCalls.end());
    expected.push_back("prompt cancelled");
    EXPECT_EQ(lines, expected);
}

// ---------------------------------------------------------------------------------------
// Without an engine

struct UnusableEngine {
    const char* description;
    std::string library;
    bool libraryLoads;
};

void PrintTo(const UnusableEngine& engine, std::ostream* out) { *out << engine.description; }

class DunmoorWithoutEngine : public ::testing::TestWithParam<UnusableEngine> {};

TEST_P(DunmoorWithoutEngine, KeepsTheFormUsableAndMakesNoEngineCalls)
{
    ProgramRunOptions options =
        WithEngine(GetParam().library, Driver({"answer /maps/valley.bmp", "click control1000", "answer /a/noon.vek",
                                               "click control1001", "step-spin 2", "click control1002", "idle 200",
                                               "deactivate", "activate", "report spin", "report bar"}));
    options.environment["FAKE_VEK_NO_INSTANCE"] = "1";
    const ProgramRunResult result = RunProgram(options);

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_NE(result.standardError.find(ENGINE_FAILURE_MESSAGE), std::string::npos) << result.standardError;
    Lines expected;
    if (GetParam().libraryLoads) expected = {"library loaded", "GetVekInstance null", "library unloaded"};
    // The steps still ask for their files; step 3 still resets the bar under the wait cursor.
    expected.insert(expected.end(), {OPEN_HEIGHTMAP_DIALOG, OPEN_SCRIPT_DIALOG, "bar-set 0 wait", "spin 7 0 20",
                                     "bar 0 0 99"});
    EXPECT_EQ(result.trace, expected);
}

INSTANTIATE_TEST_SUITE_P(Libraries, DunmoorWithoutEngine,
                         ::testing::Values(UnusableEngine{"missing", "/nonexistent/libVekEngine.so", false},
                                           UnusableEngine{"without_entry_point", LIBRARY_WITHOUT_ENGINE, false},
                                           UnusableEngine{"without_instance", FAKE_ENGINE_LIBRARY, true}),
                         [](const ::testing::TestParamInfo<UnusableEngine>& testInfo) { return testInfo.param.description; });

// ---------------------------------------------------------------------------------------
// On an X11 display

TEST(DunmoorOnX11, HandsTheEngineAnX11WindowAndShowsTheLockStates)
{
    const VirtualDisplay display;
    if (!display.Running()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(display.LockCapsLock());

    ProgramRunOptions options = WithFakeEngine(Driver({"report render-area", "idle 500", "report status"}));
    options.offscreen = false;
    options.environment["DISPLAY"] = display.Name();
    options.unsetEnvironment = {"WAYLAND_DISPLAY"};
    const ProgramRunResult result = RunProgram(options);

    const Lines lines = BetweenStartUpAndExit(result);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(result.trace);
    const std::string handle = lines[0].substr(std::string("render-area ").size());
    EXPECT_NE(IndexOf(result.trace, "CreateComponent 0 " + handle), -1);
    EXPECT_EQ(lines[1], "status \"Ready\" \"CAP\" \"\" \"\"");
}

TEST(DunmoorOnX11, EndsCleanlyWhenTheDisplayGoesAway)
{
    VirtualDisplay display;
    if (!display.Running()) GTEST_SKIP() << "Xvfb is not available";
    ProgramRunOptions options = WithEngine(REAL_ENGINE_LIBRARY, "activate\nreport bar\nidle 60000\nquit\n");
    options.offscreen = false;
    options.environment["DISPLAY"] = display.Name();
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    options.unsetEnvironment = {"WAYLAND_DISPLAY"};
    // Once the engine renders (the frame is active and the driver has reported), the
    // session ends under it.
    options.whileRunning = [&display](const Lines& trace) {
        if (IndexOf(trace, "bar 0 0 99") >= 0) display.Stop();
    };
    const ProgramRunResult result = RunProgram(options);

    ASSERT_TRUE(result.finished) << "the program did not end";
    EXPECT_LT(result.exitCode, 128) << result.standardError;
    for (const char* fault : {"AddressSanitizer", "corrupted", "while it is running", "runtime error"})
        EXPECT_EQ(result.standardError.find(fault), std::string::npos) << fault << "\n" << result.standardError;
}

TEST(DunmoorOnX11, RunsTheThreeStepsWithTheRealEngine)
{
    const VirtualDisplay display;
    if (!display.Running()) GTEST_SKIP() << "Xvfb is not available";
    TemporaryDirectory maps;
    const fs::path heightmap = fs::path(maps.Path()) / "valley.bmp";
    fs::copy_file(fs::path(DUNMOOR_DATA_DIR) / "samples" / "valley.bmp", heightmap);
    const fs::path environment = fs::path(DUNMOOR_DATA_DIR) / "environment" / "noon.vek";

    ProgramRunOptions options =
        WithEngine(REAL_ENGINE_LIBRARY, Driver({"answer " + heightmap.string(), "click control1000", "idle 200",
                                                "answer " + environment.string(), "click control1001", "idle 200",
                                                "click control1002", "idle 200", "report bar"}));
    options.offscreen = false;
    options.environment["DISPLAY"] = display.Name();
    // Leaks of the engine are the engine suite's concern, not the program's.
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    options.unsetEnvironment = {"WAYLAND_DISPLAY"};
    const ProgramRunResult result = RunProgram(options);

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError.find(ENGINE_FAILURE_MESSAGE), std::string::npos) << result.standardError;
    // Exit unloads the engine before the render area's window is destroyed.
    EXPECT_EQ(result.standardError.find("could not present"), std::string::npos) << result.standardError;
    // How far the bar moves depends on how much of the engine there is; it always ends at 0.
    Lines withoutProgress;
    std::string lastBarPosition;
    // Error lines the engine reports while a step runs are shown to the user (the driver
    // records them); which ones appear depends on how much of the engine there is.
    for (const std::string& line : result.trace) {
        if (line.rfind("bar-set ", 0) == 0) lastBarPosition = line;
        else if (line.rfind("message \"*** ", 0) != 0) withoutProgress.push_back(line);
    }
    EXPECT_EQ(withoutProgress, (Lines{OPEN_HEIGHTMAP_DIALOG, OPEN_SCRIPT_DIALOG, "bar 0 0 99"}));
    EXPECT_EQ(lastBarPosition, "bar-set 0 wait");
}

// ---------------------------------------------------------------------------------------
// What the real engine shows in the render area

// A picture the driver's "capture" saved: 8-bit red, green, blue per pixel, top row first.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool Empty() const { return width <= 0 || height <= 0; }
    // The mean of red, green and blue over a rectangle, 0 to 255.
    double Brightness(int left, int top, int right, int bottom) const
    {
        double sum = 0.0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
                sum += rgb[at] + rgb[at + 1] + rgb[at + 2];
            }
        }
        return sum / (3.0 * (right - left) * (bottom - top));
    }
};

Capture ReadCapture(const fs::path& path)
{
    Capture capture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> capture.width >> capture.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255 || capture.width <= 0 || capture.height <= 0 || capture.width > 4096 ||
        capture.height > 4096)
        return {};
    capture.rgb.resize(static_cast<std::size_t>(capture.width) * static_cast<std::size_t>(capture.height) * 3);
    in.read(reinterpret_cast<char*>(capture.rgb.data()), static_cast<std::streamsize>(capture.rgb.size()));
    if (!in) return {};
    return capture;
}

// Dunmoor.vek's clear colour, COLOR(0.45, 0.55, 0.7), in 8 bits.
constexpr int SKY[3] = {115, 140, 179};

// The share of the render area the terrain covers: pixels far from the clear colour.
double Coverage(const Capture& capture)
{
    if (capture.Empty()) return -1.0;
    std::size_t covered = 0;
    for (std::size_t at = 0; at < capture.rgb.size(); at += 3) {
        int distance = 0;
        for (int channel = 0; channel < 3; ++channel)
            distance = std::max(distance, std::abs(capture.rgb[at + static_cast<std::size_t>(channel)] - SKY[channel]));
        if (distance > 12) ++covered;
    }
    return static_cast<double>(covered) / static_cast<double>(capture.rgb.size() / 3);
}

// The render area cut into a grid of cells, a pixel in from every edge; each cell's mean
// brightness. Comparing cells rather than pixels forgives a pixel of jitter at edges.
constexpr int GRID = 8;

std::vector<double> CellBrightness(const Capture& capture)
{
    std::vector<double> cells;
    const int innerWidth = capture.width - 2;
    const int innerHeight = capture.height - 2;
    for (int row = 0; row < GRID; ++row) {
        for (int column = 0; column < GRID; ++column) {
            cells.push_back(capture.Brightness(1 + column * innerWidth / GRID, 1 + row * innerHeight / GRID,
                                               1 + (column + 1) * innerWidth / GRID, 1 + (row + 1) * innerHeight / GRID));
        }
    }
    return cells;
}

// The largest change of a cell's brightness between two captures of the same size.
double LargestCellChange(const Capture& before, const Capture& after)
{
    if (before.Empty() || before.width != after.width || before.height != after.height) return -1.0;
    const std::vector<double> a = CellBrightness(before);
    const std::vector<double> b = CellBrightness(after);
    double largest = 0.0;
    for (std::size_t cell = 0; cell < a.size(); ++cell) largest = std::max(largest, std::abs(a[cell] - b[cell]));
    return largest;
}

// Cells this much brighter or darker changed; still views stay well within it.
constexpr double CHANGED = 6.0;
constexpr double STILL = 1.5;

// The real engine under Xvfb, on the display's own keyboard.
ProgramRunOptions OnDisplayWithRealEngine(const VirtualDisplay& display, const Lines& commands)
{
    ProgramRunOptions options = WithEngine(REAL_ENGINE_LIBRARY, Driver(commands));
    options.offscreen = false;
    options.environment["DISPLAY"] = display.Name();
    // Leaks of the engine are the engine suite's concern, not the program's.
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    options.unsetEnvironment = {"WAYLAND_DISPLAY"};
    return options;
}

class DunmoorView : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display.Running()) GTEST_SKIP() << "Xvfb is not available";
        heightmap = fs::path(work.Path()) / "valley.bmp";
        fs::copy_file(fs::path(DUNMOOR_DATA_DIR) / "samples" / "valley.bmp", heightmap);
    }

    std::string CapturePath(const std::string& name) const { return (fs::path(work.Path()) / (name + ".ppm")).string(); }
    std::string CaptureCommand(const std::string& name) const { return "capture " + CapturePath(name); }
    Capture Captured(const std::string& name) const { return ReadCapture(CapturePath(name)); }

    // Runs the commands; the program must end well and the driver report no error.
    void Run(const Lines& commands)
    {
        result = RunProgram(OnDisplayWithRealEngine(display, commands));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        for (const std::string& line : result.trace) EXPECT_NE(line.rfind("error ", 0), 0u) << line;
    }

    // The messages the last run showed.
    Lines Messages() const
    {
        Lines messages;
        for (const std::string& line : result.trace)
            if (line.rfind("message ", 0) == 0) messages.push_back(line);
        return messages;
    }

    VirtualDisplay display;
    TemporaryDirectory work;
    fs::path heightmap;
    ProgramRunResult result;
};

TEST_F(DunmoorView, ErrorBoxesNameTheFileAtFault)
{
    // A broken environment script, a picture that is no BMP and an 8-bit BMP: the engine's
    // own lines do not all name the file, the box does.
    const fs::path broken = fs::path(work.Path()) / "broken.vek";
    std::ofstream(broken) << "Engine() { GetComponent(WORLD) {\n";
    const fs::path notBmp = fs::path(work.Path()) / "valley.png";
    fs::copy_file(heightmap, notBmp);
    const fs::path eightBit = fs::path(work.Path()) / "grey.bmp";
    std::string grey = "BM";
    for (const std::uint32_t field : {54u + 1024u + 16u, 0u, 54u + 1024u, 40u, 4u, 4u})
        for (int shift = 0; shift < 32; shift += 8) grey.push_back(static_cast<char>((field >> shift) & 0xFF));
    grey += std::string("\x01\x00\x08\x00", 4) + std::string(24, '\0') + std::string(1024 + 16, '\x40');
    std::ofstream(eightBit, std::ios::binary) << grey;

    ASSERT_NO_FATAL_FAILURE(Run({"answer " + heightmap.string(), "click control1000", "answer " + broken.string(),
                                 "click control1001", "answer " + notBmp.string(), "click control1000",
                                 "answer " + eightBit.string(), "click control1000"}));
    const Lines messages = Messages();
    ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(result.trace);
    const fs::path named[] = {broken, notBmp, eightBit};
    for (std::size_t at = 0; at < messages.size(); ++at) {
        EXPECT_NE(messages[at].find("'" + named[at].string() + "'"), std::string::npos) << messages[at];
        EXPECT_NE(messages[at].find("*** ERROR"), std::string::npos) << messages[at];
    }
}

TEST_F(DunmoorView, AnEditedEnvironmentScriptIsReadAgain)
{
    // The artist's loop: load a script, edit it, load it again. Here the edit breaks it,
    // which only a fresh read notices.
    const fs::path script = fs::path(work.Path()) / "sunset.vek";
    std::ofstream(script) << "Engine() { GetComponent(WORLD) { Environment() { ambient_light = COLOR(0.4, 0.3, 0.3, 1.0); } } }\n";
    ASSERT_NO_FATAL_FAILURE(Run({"answer " + heightmap.string(), "click control1000", "answer " + script.string(),
                                 "click control1001", "write " + script.string() + " Engine() { GetComponent(WORLD) {",
                                 "answer " + script.string(), "click control1001"}));
    const Lines messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << "the edited script did not run: " << ::testing::PrintToString(result.trace);
    EXPECT_EQ(messages[0].rfind("message \"Could not run the environment script '" + script.string() + "':", 0), 0u)
        << messages[0];
}

TEST_F(DunmoorView, ShowsTheTerrainOnceAHeightmapIsOpened)
{
    ASSERT_NO_FATAL_FAILURE(Run({"activate", "idle 500", CaptureCommand("empty"), "answer " + heightmap.string(),
                                 "click control1000", "idle 800", CaptureCommand("terrain")}));
    const Capture empty = Captured("empty");
    const Capture terrain = Captured("terrain");
    ASSERT_FALSE(empty.Empty());
    ASSERT_FALSE(terrain.Empty());

    // Before: the clear colour alone, every cell alike.
    const std::vector<double> emptyCells = CellBrightness(empty);
    const auto [emptyDarkest, emptyBrightest] = std::minmax_element(emptyCells.begin(), emptyCells.end());
    EXPECT_LT(*emptyBrightest - *emptyDarkest, STILL);

    // After: the terrain covers much of the area, lit unevenly.
    const std::vector<double> terrainCells = CellBrightness(terrain);
    const long changedCells = std::count_if(terrainCells.begin(), terrainCells.end(),
                                            [&](double cell) { return std::abs(cell - emptyCells.front()) > CHANGED; });
    EXPECT_GT(changedCells, GRID * GRID / 4) << "the terrain does not show";
    EXPECT_LT(Coverage(empty), 0.01);
    EXPECT_GT(Coverage(terrain), 0.25);
    const auto [darkest, brightest] = std::minmax_element(terrainCells.begin(), terrainCells.end());
    EXPECT_GT(*brightest - *darkest, CHANGED) << "the render area is still a single colour";
}

struct HeldKey {
    const char* key;
    const char* what;
    int coverageChange;  // zooming in, the terrain fills more of the view: +1; out: -1; 0: either
};

void PrintTo(const HeldKey& held, std::ostream* out) { *out << held.key; }

class DunmoorViewArrowKeys : public DunmoorView, public ::testing::WithParamInterface<HeldKey> {};

TEST_P(DunmoorViewArrowKeys, MoveTheViewWhileHeldAndNoMore)
{
    const std::string key = GetParam().key;
    ASSERT_NO_FATAL_FAILURE(Run({"activate", "answer " + heightmap.string(), "click control1000", "idle 800",
                                 CaptureCommand("still"), "idle 400", CaptureCommand("stillLater"), "hold " + key,
                                 "idle 600", CaptureCommand("held"), "release " + key, "idle 300",
                                 CaptureCommand("released"), "idle 500", CaptureCommand("releasedLater")}));
    const Capture still = Captured("still");
    ASSERT_FALSE(still.Empty());
    EXPECT_LT(LargestCellChange(still, Captured("stillLater")), STILL) << "the view moves without a key";
    EXPECT_GT(LargestCellChange(still, Captured("held")), CHANGED) << GetParam().what << " did not move the view";
    EXPECT_GT(LargestCellChange(still, Captured("released")), CHANGED) << GetParam().what << " was undone";
    const double afterRelease = LargestCellChange(Captured("released"), Captured("releasedLater"));
    EXPECT_GE(afterRelease, 0.0);
    EXPECT_LT(afterRelease, STILL) << "the view goes on moving after the key is released";

    const double coverageBefore = Coverage(still);
    const double coverageHeld = Coverage(Captured("held"));
    ASSERT_GT(coverageBefore, 0.1) << "the terrain does not show";
    if (GetParam().coverageChange > 0) {
        EXPECT_GT(coverageHeld, coverageBefore + 0.05) << "zooming in did not bring the terrain closer";
    } else if (GetParam().coverageChange < 0) {
        EXPECT_LT(coverageHeld, coverageBefore - 0.05) << "zooming out did not take the terrain away";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DunmoorViewArrowKeys,
                         ::testing::Values(HeldKey{"Left", "swinging left", 0}, HeldKey{"Right", "swinging right", 0},
                                           HeldKey{"Up", "zooming in", 1}, HeldKey{"Down", "zooming out", -1}),
                         [](const ::testing::TestParamInfo<HeldKey>& testInfo) { return std::string(testInfo.param.key); });

// A ridge along the picture's columns: lowest at the left and right edges, highest in the
// middle column. 24-bit, bottom-up, as the program's heightmaps are.
void WriteRidgeHeightmap(const fs::path& path)
{
    constexpr int SIDE = 32;
    constexpr int ROW_BYTES = SIDE * 3;  // a multiple of 4: no padding
    constexpr int PIXEL_BYTES = ROW_BYTES * SIDE;
    const auto le32 = [](std::string& out, std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    const auto le16 = [](std::string& out, std::uint16_t value) {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>(value >> 8));
    };
    std::string file = "BM";
    le32(file, 54 + PIXEL_BYTES);
    le32(file, 0);
    le32(file, 54);
    le32(file, 40);
    le32(file, SIDE);
    le32(file, SIDE);
    le16(file, 1);
    le16(file, 24);
    for (int field = 0; field < 6; ++field) le32(file, 0);
    for (int row = 0; row < SIDE; ++row) {
        for (int column = 0; column < SIDE; ++column) {
            const int fromMiddle = std::abs(2 * column - (SIDE - 1));  // 1 in the middle, 31 at the edges
            const auto height = static_cast<char>(255 - fromMiddle * 255 / (SIDE - 1));
            file.append(3, height);
        }
    }
    std::ofstream(path, std::ios::binary) << file;
}

// Mean brightness of the left and right halves of a 24-bit bottom-up BMP, leaving out the
// middle column band and a border, where blur and the ridge's crest mix both sides.
std::pair<double, double> HalvesOfBitmap(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 54 || file.compare(0, 2, "BM") != 0) return {-1.0, -1.0};
    const auto field = [&](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8 |
                                         static_cast<std::uint8_t>(file[at + 2]) << 16 |
                                         static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 3])) << 24);
    };
    const std::int32_t offset = field(10);
    const std::int32_t width = field(18);
    const std::int32_t height = std::abs(field(22));
    const int bits = static_cast<std::uint8_t>(file[28]);
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (bits != 24 || width < 8 || height < 8 || offset < 54 ||
        file.size() < static_cast<std::size_t>(offset) + rowBytes * static_cast<std::size_t>(height))
        return {-1.0, -1.0};
    double left = 0.0;
    double right = 0.0;
    int counted = 0;
    const int band = width / 8;
    for (int row = band; row < height - band; ++row) {
        for (int column = band; column < width / 2 - band; ++column) {
            const auto pixel = [&](int x) {
                const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(row) * rowBytes +
                                       static_cast<std::size_t>(x) * 3;
                return (static_cast<std::uint8_t>(file[at]) + static_cast<std::uint8_t>(file[at + 1]) +
                        static_cast<std::uint8_t>(file[at + 2])) / 3.0;
            };
            left += pixel(column);
            right += pixel(width - 1 - column);
            ++counted;
        }
    }
    return {left / counted, right / counted};
}

TEST_F(DunmoorView, ShowsTheLightmapsShadingAfterGenerating)
{
    // The start script's sun stands low in the west (-x): the ridge's west slope faces it,
    // the east slope turns away from it.
    const fs::path ridge = fs::path(work.Path()) / "ridge.bmp";
    WriteRidgeHeightmap(ridge);
    ASSERT_NO_FATAL_FAILURE(Run({"activate", "answer " + ridge.string(), "click control1000", "idle 800",
                                 CaptureCommand("unlit"), "click control1002", "idle 800", CaptureCommand("lit")}));

    const auto [west, east] = HalvesOfBitmap(fs::path(work.Path()) / "ridge_lightmap.bmp");
    ASSERT_GE(west, 0.0) << "no lightmap was written";
    EXPECT_GT(west, east + 30.0) << "the slope facing the sun is not the brighter one";

    // Unlit, the ground texture alone: the slopes look alike. With the lightmap one slope
    // is clearly darker than the other.
    const Capture unlit = Captured("unlit");
    const Capture lit = Captured("lit");
    ASSERT_FALSE(unlit.Empty());
    ASSERT_FALSE(lit.Empty());
    const auto terrainSpread = [](const Capture& capture) {
        double darkest = 255.0;
        double brightest = 0.0;
        const std::vector<double> cells = CellBrightness(capture);
        for (double cell : cells) {
            if (std::abs(cell - (SKY[0] + SKY[1] + SKY[2]) / 3.0) < CHANGED) continue;  // sky
            darkest = std::min(darkest, cell);
            brightest = std::max(brightest, cell);
        }
        return brightest - darkest;
    };
    EXPECT_GT(terrainSpread(lit), terrainSpread(unlit) + 20.0) << "the lightmap's shading does not show";
}

}  // namespace
