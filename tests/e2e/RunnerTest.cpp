// The script runner used as a user would: a real process, real scripts.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kFixtures = VEK_E2E_FIXTURES;

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(Runner, HelpDescribesTheOptions)
{
    const ProgramResult run = RunProgram({kRunner, "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Contains(run.output, "Usage: vek [options] SCRIPT"));
    EXPECT_TRUE(Contains(run.output, "--until-exit"));
}

TEST(Runner, UsageErrorsExitWithTwo)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{kRunner}, {kRunner, "--arg", "9=x", "a.vek"}, {kRunner, "--frames", "many", "a.vek"},
          {kRunner, "--bogus", "a.vek"}, {kRunner, "--window", "0x10", "a.vek"}, {kRunner, "--window", "64", "a.vek"},
          {kRunner, "--window", "20000x10", "a.vek"}, {kRunner, "--screenshot", "out.bmp", "a.vek"}}) {
        const ProgramResult run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.back();
        EXPECT_TRUE(Contains(run.errors, "vek: ")) << run.errors;
    }
}

TEST(Runner, MissingScriptFailsWithTheEnginesMessage)
{
    const ProgramResult run = RunProgram({kRunner, "nowhere.vek"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.output, "*** ERROR: file error Could not load script 'nowhere.vek'\n")) << run.output;
}

TEST(Runner, TicksUntilAScriptExits)
{
    const ProgramResult run =
        RunProgram({kRunner, "-C", kFixtures, "--until-exit", "--frame-time", "0.25", "countdown.vek"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    // 0.25 s frames: the delayed script runs on the fifth pass, when time is strictly past.
    EXPECT_TRUE(Contains(run.output, "\n5 frames in 1.25 seconds (Average FPS: 4.00)\n")) << run.output;
}

TEST(Runner, FillsHostVariablesFromTheCommandLine)
{
    const ProgramResult run = RunProgram({kRunner, "--log-level", "medium", "-C", kFixtures, "--string", "0=set_answer.vek",
                                          "run_arg0.vek"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "Loading script resource 'set_answer.vek'...")) << run.output;
}

TEST(Runner, RunsTheBundledSample)
{
    const ProgramResult run =
        RunProgram({kRunner, "-C", VEK_CONTENT_DIR "/samples", "--until-exit", "--frame-time", "0.25", "hello.vek"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "\nSYSTEM INFORMATION:\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Loading script resource 'greet.vek'..."));
    EXPECT_TRUE(Contains(run.output, "\n3 frames in 0.75 seconds"));
}

} // namespace
