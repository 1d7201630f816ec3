// The script runner used as a user would: a real process, real scripts.

#include "OutputText.h"
#include "ProgramRun.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kFixtures = VEK_E2E_FIXTURES;

TEST(Runner, HelpDescribesTheOptions)
{
    const ProgramResult run = RunProgram({kRunner, "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Contains(run.output, "Usage: vek [options] SCRIPT"));
    EXPECT_TRUE(Contains(run.output, "--until-exit"));
    // The help must describe exit statuses, with status 0 meaning a run whose log had no error.
    EXPECT_TRUE(Contains(run.output, "Exit status:\n  0  the script ran and the log reported no error\n"));
}

TEST(Runner, VersionNamesTheProgramAndItsVersion)
{
    const ProgramResult run = RunProgram({kRunner, "--version"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string prefix = "vek ";
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with "vek ".
    ASSERT_EQ(run.output.rfind(prefix, 0), 0u) << run.output;
    const std::string version = run.output.substr(prefix.size());
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << run.output;
    // The version is three dot-separated numbers followed by a newline: the first character that
    // is neither a digit nor a dot must be that final newline, at index size - 1.
    EXPECT_EQ(version.find_first_not_of("0123456789."), version.size() - 1) << run.output;
    EXPECT_EQ(version.back(), '\n');
}

// Quiet runs print no log, but error lines and the error count still reach standard error.
TEST(Runner, QuietShowsOnlyErrors)
{
    // Both spellings of the option must behave the same.
    for (const char* option : {"-q", "--quiet"}) {
        ProgramResult run = RunProgram({kRunner, option, "-C", kFixtures, "--until-exit", "--frame-time", "0.25", "countdown.vek"});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "");

        run = RunProgram({kRunner, option, "-C", kFixtures, "errors.vek"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(Contains(run.errors, "*** ERROR: syntax error 'Bogus'\n")) << run.errors;
        EXPECT_TRUE(Contains(run.errors, "vek: the run reported ")) << run.errors;
    }
}

TEST(Runner, UsageErrorsExitWithTwo)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{kRunner}, {kRunner, "--arg", "9=x", "a.vek"}, {kRunner, "--frames", "many", "a.vek"},
          {kRunner, "--bogus", "a.vek"}, {kRunner, "--window", "0x10", "a.vek"}, {kRunner, "--window", "64", "a.vek"},
          {kRunner, "--window", "20000x10", "a.vek"}, {kRunner, "--screenshot", "out.bmp", "a.vek"}}) {
        const ProgramResult run = RunProgram(arguments);
        // arguments.back() labels the case in a failure message; for the bare runner it is the
        // runner path itself.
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

// One row of the table below; each run is started with "-C" and the fixtures directory, followed
// by these arguments.
struct ExitCase {
    const char* what;
    std::vector<std::string> arguments;  // after the runner and its content directory
    int exitCode;
    std::string outputLine;  // a line the log must show
    bool namesErrorCount;    // errors of a script that loaded are counted on standard error
};

TEST(Runner, ExitStatusSaysWhetherTheRunReportedAnError)
{
    ScratchDirectory scratch("runner_exit");
    // A reader opening this FIFO would wait for a writer; the watchdog releases such a reader
    // after a few seconds, and the final check asserts that no run needed it.
    UnwrittenFifo fifo(scratch / "pipe.vek");
    const std::string reported = "vek: the run reported ";
    const std::vector<ExitCase> cases = {
        {"a clean run", {"--until-exit", "--frame-time", "0.25", "countdown.vek"}, 0, "", false},
        {"errors inside Engine(), which carries on", {"errors.vek"}, 1, "*** ERROR: syntax error 'Bogus'\n", true},
        {"errors only while frames run", {"--until-exit", "--frame-time", "0.25", "delayed_error.vek"}, 1,
         "*** ERROR: syntax error 'Bogus'\n", true},
        {"a missing script", {"nowhere.vek"}, 1, "*** ERROR: file error could not open 'nowhere.vek'\n", false},
        {"a directory as the script", {scratch.Path().string()}, 1,
         "*** ERROR: file error could not open '" + scratch.Path().string() + "'\n", false},
        {"a FIFO as the script", {fifo.Path()}, 1, "*** ERROR: file error could not open '" + fifo.Path() + "'\n",
         false},
    };
    for (const ExitCase& c : cases) {
        std::vector<std::string> arguments = {kRunner, "-C", kFixtures};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramResult run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.output << run.errors;
        EXPECT_TRUE(Contains(run.output, c.outputLine)) << c.what << "\n" << run.output;
        // Compared as booleans, so the count must appear in exactly the cases that expect it and
        // nowhere else.
        EXPECT_EQ(Contains(run.errors, reported), c.namesErrorCount) << c.what << "\n" << run.errors;
    }
    // Checked after the loop, once the FIFO run has finished.
    EXPECT_FALSE(fifo.ReaderBlocked());
}

TEST(Runner, TicksUntilAScriptExits)
{
    const ProgramResult run =
        RunProgram({kRunner, "-C", kFixtures, "--until-exit", "--frame-time", "0.25", "countdown.vek"});
    // 5 frames × 0.25 s = 1.25 s, and 5 / 1.25 = 4.00 frames per second.
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    // 0.25 s frames: the delayed script runs on the fifth pass, when time is strictly past.
    EXPECT_TRUE(Contains(run.output, "\n5 frames in 1.25 seconds (Average FPS: 4.00)\n")) << run.output;
}

TEST(Runner, FillsHostVariablesFromTheCommandLine)
{
    // --string 0=set_answer.vek fills host variable 0 with a script name; run_arg0.vek then loads
    // the script it names, as the log shows.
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
    // 3 frames at 0.25 s give the 0.75 seconds the log reports.
    EXPECT_TRUE(Contains(run.output, "\n3 frames in 0.75 seconds"));
}

} // namespace
