// Sound scripts through the real libraries: the test engine library (whose fake window lets
// the DIRECTSOUND manager start without a display) run by vek, and loaded in this process.
// OpenAL Soft is configured only through its own environment, set here for the children
// and this process: the null output stands in for a sound card, an unknown driver for a
// machine without one.

#include "LoadedEngine.h"
#include "OutputText.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kLibrary = VEK_RECORDING_LIBRARY_PATH;
const std::string kSamples = std::string(VEK_CONTENT_DIR) + "/samples";

class SoundScript : public testing::Test {
protected:
    void TearDown() override { unsetenv("ALSOFT_DRIVERS"); }

    static ProgramResult RunSample(const char* drivers)
    {
        setenv("ALSOFT_DRIVERS", drivers, 1);
        return RunProgram({kRunner, "--library", kLibrary, "-C", kSamples, "--frames", "5", "--frame-time", "0.1", "sound.vek"});
    }
};

TEST_F(SoundScript, TheSamplePlaysOnTheNullOutput)
{
    const ProgramResult run = RunSample("null");
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "DirectSound manager initialized.\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Loading sound 'tone.wav'...\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Shutting down DirectSound manager...\n")) << run.output;
    EXPECT_TRUE(ErrorLines(run.output).empty()) << run.output;
}

TEST_F(SoundScript, WithoutASoundDeviceTheScriptRunsOnInSilence)
{
    const ProgramResult run = RunSample("no-such-driver");
    // The runner's status counts the two error lines; every frame still ran.
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "5 frames in 0.50 seconds")) << run.output;
    const std::vector<std::string> errors = ErrorLines(run.output);
    ASSERT_EQ(errors.size(), 2u) << run.output;
    EXPECT_EQ(errors[0], "*** ERROR:  DirectSoundCreate8 failed");
    EXPECT_EQ(errors[1], "*** ERROR:  Creating SOUNDMANAGER component failed");
    EXPECT_TRUE(Contains(run.output, "Loading sound 'tone.wav'...\n")) << run.output;
}

// An open device at unload would take the process down with it.
TEST_F(SoundScript, TheLibraryUnloadsCleanlyWithASoundPlayingThreeTimes)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (int round = 0; round < 3; ++round) {
        void* handle = dlopen(VEK_RECORDING_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto getInstance = reinterpret_cast<GetVekInstanceFunction>(dlsym(handle, "GetVekInstance"));
        ASSERT_NE(getInstance, nullptr);
        Engine* engine = getInstance();
        static std::string s_log;
        s_log.clear();
        engine->SetLogCallback([](const char* text) { s_log += text; });
        engine->SetContentDirectory(kSamples.c_str());
        EXPECT_EQ(engine->RunScript("sound.vek"), ERROR_NONE);
        for (int frame = 0; frame < 3; ++frame) engine->Update(0.05f);
        EXPECT_TRUE(Contains(s_log, "DirectSound manager initialized.\n")) << s_log;
        EXPECT_TRUE(ErrorLines(s_log).empty()) << s_log;
        EXPECT_EQ(dlclose(handle), 0);
        void* resident = dlopen(VEK_RECORDING_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(resident, nullptr) << "round " << round;
        if (resident != nullptr) dlclose(resident);
    }
}

} // namespace
