// The WORLD component through real scripts run by the real `vek` runner.

#include "OutputText.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kWorldFixtures = std::string(VEK_E2E_FIXTURES) + "/world";

// Runs a world fixture with half-second frames until it exits (at most 20 frames).
ProgramResult RunWorldScript(const std::string& script, std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments{kRunner, "-C", kWorldFixtures, "--frame-time", "0.5", "--frames", "20"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(script);
    return RunProgram(arguments);
}

const std::string kTooMany = "*** ERROR:  AddObject 'Object' - too many objects\n";

// A fixture that fills a type's allowance, lets objects leave, then adds more: its run ends
// with these errors, and so many of its late objects are too many.
struct AllowanceCase {
    const char* name;
    const char* script;
    const char* summary;  // the runner's closing line on standard error
    int tooMany;
};

class WorldScriptAllowance : public testing::TestWithParam<AllowanceCase> {};

TEST_P(WorldScriptAllowance, RoomIsMadeOnlyByObjectsThatLeft)
{
    const AllowanceCase& c = GetParam();
    const ProgramResult run = RunWorldScript(c.script, {"--until-exit"});
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.errors, c.summary)) << run.errors;
    EXPECT_EQ(Occurrences(run.output, kTooMany), c.tooMany) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    WorldScripts, WorldScriptAllowance,
    testing::Values(
        AllowanceCase{"TypeLimitsRefuseObjectsUntilAnExpiredOneMakesRoom", "limits.vek",
                      "vek: the run reported 2 errors\n", 2},
        // One object stays, so of the five added afterwards exactly one is too many.
        AllowanceCase{"ObjectsLeaveDuringTheUpdateWithTheirChildren", "removal.vek",
                      "vek: the run reported 1 error\n", 1},
        AllowanceCase{"AReusedObjectStartsAfresh", "reuse.vek", "vek: the run reported 1 error\n", 1}),
    [](const testing::TestParamInfo<AllowanceCase>& each) { return std::string(each.param.name); });

TEST(WorldScripts, TheAgeIsReportedEveryFifteenSecondsAtMediumVerbosity)
{
    const ProgramResult run = RunProgram(
        {kRunner, "-C", kWorldFixtures, "--log-level", "medium", "--frame-time", "10", "--frames", "7", "age.vek"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(Occurrences(run.output, "...WORLD age: "), 3) << run.output;
    EXPECT_TRUE(Contains(run.output, "...WORLD age: 0 minutes, 20 seconds\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "...WORLD age: 0 minutes, 40 seconds\n"));
    EXPECT_TRUE(Contains(run.output, "...WORLD age: 1 minutes, 0 seconds\n"));
}

TEST(WorldScripts, WorldAndObjectCommandsReportTheirErrors)
{
    const ProgramResult run = RunWorldScript("errors.vek");
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    const std::vector<std::string> expected = {
        "*** ERROR: invalid argument AllowObjectType 'Nothing'\n",
        "*** ERROR:  Unknown object type 'Never'\n",
        "*** ERROR:  AddObject unknown type\n",
        "*** ERROR:  'Object 1.500' not found\n",
        "*** ERROR:  'Object 7' not found\n",
        "*** ERROR:  'hut' not found\n",
        "*** ERROR:  'Object me' not found\n",
        "*** ERROR: invalid argument BuildOctree: divisions (12, 12, 12)",
        "*** ERROR: invalid argument Object: 'SetPosition'\n",
        "*** ERROR: invalid argument Object: 'SetGroundedPosition'\n",
        "*** ERROR: invalid argument SetFlag: 'VISIBLE'\n",
        "*** ERROR: invalid argument AddUpdateFunction 'Spin'\n",
        "*** ERROR: syntax error Object: 'SetClipDistance'\n",
        "missing_event.vek",
        "*** ERROR: syntax error Object: 'Wobble'\n",
        "*** ERROR:  cannot build octree. Node already has children.\n",
        "*** ERROR: syntax error World: 'Fly'\n",
    };
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const std::size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << run.output;
        at = found + line.size();
    }
}

TEST(WorldScripts, DunmoorsStartScriptSetsUpItsWorld)
{
    const ProgramResult run = RunProgram({kRunner, "-C", VEK_CONTENT_DIR "/dunmoor", "Dunmoor.vek"});
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;  // the parts still missing are errors
    EXPECT_TRUE(Contains(run.output, "Added component World.\n")) << run.output;
    // What still fails names only what later parts of the engine bring, or what needs a
    // window (the renderer, the input reader's devices).
    for (const std::string& line : ErrorLines(run.output)) {
        // Without --window the OpenGL renderer has nothing to draw into.
        const bool later = Contains(line, "INPUT") || Contains(line, "CAMERA") || Contains(line, "RENDERER") ||
                           Contains(line, "renderer requires a window") ||
                           Contains(line, "Entity") || Contains(line, "TerrainObject") ||
                           Contains(line, "ObjectCam") || Contains(line, "'Environment'") ||
                           Contains(line, "requires a window") || Contains(line, "set cooperative level failed");
        EXPECT_TRUE(later) << line;
    }
}

} // namespace
