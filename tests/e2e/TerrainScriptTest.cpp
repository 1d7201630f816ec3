// The terrain through the real `vek` runner: Dunmoor's own terrain scripts on the sample
// heightmap, and scattering from a script.

#include "OutputText.h"
#include "ProgramRun.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kDunmoor = std::string(VEK_CONTENT_DIR) + "/dunmoor";
const std::string kTerrainFixtures = std::string(VEK_E2E_FIXTURES) + "/terrain";

TEST(TerrainScripts, DunmoorsTerrainScriptsBuildTheSampleHeightmap)
{
    // Any picture of the heightmap's size serves as its lightmap here.
    const ScratchDirectory scratch("e2e_terrain");
    const std::string lightmap = scratch / "valley_lightmap.bmp";
    std::filesystem::copy_file(kDunmoor + "/samples/valley.bmp", lightmap);

    const ProgramResult run =
        RunProgram({kRunner, "-C", kDunmoor, "--log-level", "medium", "-s", "0=samples/valley.bmp", "-s",
                    "1=" + lightmap, "--frame-time", "0.1", "--frames", "3",
                    kTerrainFixtures + "/dunmoor_terrains.vek"});
    // vek fails a run that reported errors; the only ones left are listed below.
    EXPECT_EQ(run.exitCode, ErrorLines(run.output).empty() ? 0 : 1) << run.output << run.errors;
    EXPECT_EQ(Occurrences(run.output, "creating terrain from heightmap 'samples/valley.bmp'...\n"), 3) << run.output;
    // Only the components that need a window or are still to come may fail; nothing of the
    // world or the terrain does.
    for (const std::string& line : ErrorLines(run.output)) {
        const bool allowed = Contains(line, "INPUT") || Contains(line, "CAMERA") || Contains(line, "RENDERER") ||
                             Contains(line, "Entity") || Contains(line, "ObjectCam") ||
                             Contains(line, "'Environment'") || Contains(line, "window") ||
                             Contains(line, "cooperative level");
        EXPECT_TRUE(allowed) << line << "\n" << run.output;
        EXPECT_FALSE(Contains(line, "TerrainObject") || Contains(line, "valley") || Contains(line, "ground.bmp") ||
                     Contains(line, "GenerateFromHeightmap"))
            << line;
    }
}

TEST(TerrainScripts, AMissingHeightmapIsReportedByName)
{
    const ProgramResult run = RunProgram({kRunner, "-C", kDunmoor, "-s", "0=samples/no_such_map.bmp", "-s",
                                          "1=ground.bmp", kTerrainFixtures + "/dunmoor_terrains.vek"});
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    EXPECT_EQ(Occurrences(run.output, "*** ERROR: file error could not open 'samples/no_such_map.bmp'\n"), 3)
        << run.output;
}

// An empty file name opens no file: each use is reported like a missing file and fails the run.
TEST(TerrainScripts, EmptyFileNamesAreReportedAsFilesThatDoNotOpen)
{
    const ScratchDirectory scratch("e2e_empty_names");
    const struct Case {
        std::vector<std::string> arguments;
        int reports;  // CreateLightmap once; GenerateFromHeightmap and the two AddObjects
    } cases[] = {
        {{kRunner, "-C", kDunmoor, "-s", "0=", "-s", "1=" + scratch / "out.bmp", "-a", "2=0", "GenerateLightmap.vek"}, 1},
        {{kRunner, "-C", kTerrainFixtures, "-s", "1=", "scatter.vek"}, 3},
    };
    for (const Case& c : cases) {
        const ProgramResult run = RunProgram(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
        EXPECT_EQ(Occurrences(run.output, "*** ERROR: file error could not open ''\n"), c.reports) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "out.bmp"));
}

TEST(TerrainScripts, ScatteringRunsThePlacementScriptOncePerWhiteCell)
{
    const ProgramResult run =
        RunProgram({kRunner, "-C", kTerrainFixtures, "--log-level", "medium", "-s", "1=white.bmp", "scatter.vek"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(ErrorLines(run.output).empty()) << run.output;
    // The scatter script itself, then 16 placements by the terrain and 16 by the world.
    EXPECT_EQ(Occurrences(run.output, "FINISHED SCRIPT"), 1 + 16 + 16) << run.output;
}

} // namespace
