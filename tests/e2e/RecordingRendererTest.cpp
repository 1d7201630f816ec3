// The renderer core in the engine library of test builds, driven by scripts through the
// real vek runner: a fake window and the recording backend, so no display is needed.

#include "OutputText.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kLibrary = VEK_RECORDING_LIBRARY_PATH;
const std::string kFixtures = std::string(VEK_E2E_FIXTURES) + "/render";

// Where piece first occurs after from, or npos.
std::size_t After(const std::string& text, const std::string& piece, std::size_t from)
{
    return from == std::string::npos ? std::string::npos : text.find(piece, from);
}

TEST(RecordingRenderer, AScriptCreatesARendererThatDrawsFrames)
{
    const ProgramResult run =
        RunProgram({kRunner, "--library", kLibrary, "-C", kFixtures, "--frames", "2", "--frame-time", "0.1", "renderer.vek"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::string& log = run.output;
    std::size_t at = log.find("Initializing Recording renderer...\n");
    at = After(log, "backend: resetDevice()\n", at);
    at = After(log, "backend: initRenderStates()\n", at);
    at = After(log, "Recording renderer initialized.\n", at);
    at = After(log, "backend: applyClearColor(0 0 1 1)\n", at);
    at = After(log, "backend: BeginScene()\nbackend: ClearBuffers(0, 1, 0)\n", at);
    at = After(log, "backend: EndScene()\nbackend: Present()\n", at);
    at = After(log, "backend: BeginScene()\n", at);
    at = After(log, "Shutting down Recording renderer...\nbackend: closeDevice()\n", at);
    EXPECT_NE(at, std::string::npos) << log;
}

TEST(RecordingRenderer, ABackendThatCannotOpenFailsTheEngine)
{
    const ProgramResult run = RunProgram({kRunner, "--library", kLibrary, "-C", kFixtures, "--frames", "1", "failing_renderer.vek"});
    EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "recording backend: resetDevice failed")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Creating RENDERER component failed")) << run.output;
}

TEST(RecordingRenderer, TheWorldsEnvironmentLightsEveryFrame)
{
    const ProgramResult run = RunProgram(
        {kRunner, "--library", kLibrary, "-C", kFixtures, "--frames", "2", "--frame-time", "0.1", "environment.vek"});
    // The refused light position is reported as the script's error; the frames still run.
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "invalid argument InfiniteLightSource: 'SetPosition'")) << run.output;
    const std::string lights = "backend: setDirectionalLight(0, -0 -0.6 -0.8, 1 0.5 0 1, 1)\n"
                               "backend: setDirectionalLight(1, 1 1 1, 1 1 1 1, 1)\n";
    // Each frame starts from no lights; the second frame first switches the first one's off.
    const std::string firstFrame = "backend: applyAmbientLight(0.5 0.5 0.5 1)\n" + lights;
    const std::string secondFrame =
        "backend: applyAmbientLight(0.5 0.5 0.5 1)\nbackend: disableLight(0)\nbackend: disableLight(1)\n" + lights;
    EXPECT_NE(After(run.output, secondFrame, run.output.find(firstFrame)), std::string::npos) << run.output;
}

} // namespace
