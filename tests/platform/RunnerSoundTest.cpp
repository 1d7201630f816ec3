// The vek runner with --window and a sound script on a private Xvfb. OpenAL Soft is set up
// only through its own environment, for the child: the null output, or its wave-file output
// whose peaks tell which side and how loud the tone was heard.

#include "RunnerSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string kSamples = std::string(VEK_CONTENT_DIR) + "/samples";

struct Peaks {
    double left = 0.0;
    double right = 0.0;
};

class RunnerSoundTest : public RunnerTest {
protected:
    // A script that plays the sample tone at (x, 0, z) with the listener at the origin.
    std::string SoundScript(double x, double z)
    {
        const std::filesystem::path path = directory / "placed.vek";
        std::ofstream(path) << "Engine() {\n SetLogLevel(LOG_MEDIUM);\n CreateComponent(WORLD);\n CreateComponent(SOUNDMANAGER, DIRECTSOUND) { use_camera = FALSE; }\n"
                               " GetComponent(WORLD) { AllowObjectType(Sound); AddObject(Sound) { SetPosition(VECTOR("
                            << x << ", 0, " << z << ")); LoadSound(\"tone.wav\"); } }\n}\n";
        return path.string();
    }

    // Runs the runner in a 32x24 window for about half a second with OpenAL's environment.
    int Run(const std::string& environment, const std::string& script, std::string& output)
    {
        return RunVek("--window 32x24 -C " + kSamples + " --fps 20 --frames 10 " + script, output, environment);
    }

    // Plays the tone at (x, 0, z) into OpenAL Soft's wave-file output and reads the peaks.
    Peaks Heard(double x, double z)
    {
        const std::filesystem::path wave = directory / "heard.wav";
        const std::filesystem::path config = directory / "alsoft.conf";
        std::ofstream(config) << "[general]\ndrivers = wave\n[wave]\nfile = " << wave.string() << "\n";
        std::string output;
        EXPECT_EQ(Run("ALSOFT_CONF=" + config.string() + " ALSOFT_DRIVERS=wave", SoundScript(x, z), output), 0) << output;
        EXPECT_NE(output.find("DirectSound manager initialized."), std::string::npos) << output;
        return ReadPeaks(wave.string());
    }

    // The largest magnitude in each of the first two channels of a 16-bit or float WAVE file.
    static Peaks ReadPeaks(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Peaks peaks;
        std::uint16_t channels = 0, bits = 0;
        std::size_t at = 12;
        while (at + 8 <= bytes.size()) {
            std::uint32_t size = 0;
            std::memcpy(&size, &bytes[at + 4], 4);
            const std::string id = bytes.substr(at, 4);
            at += 8;
            if (id == "fmt ") {
                std::memcpy(&channels, &bytes[at + 2], 2);
                std::memcpy(&bits, &bytes[at + 14], 2);
            } else if (id == "data") {
                const std::size_t frameBytes = static_cast<std::size_t>(channels) * bits / 8;
                // The writer may not have known the final size: read to the end of the file.
                for (std::size_t frame = at; channels >= 2 && frame + frameBytes <= bytes.size(); frame += frameBytes) {
                    peaks.left = std::max(peaks.left, Sample(bytes, frame, bits));
                    peaks.right = std::max(peaks.right, Sample(bytes, frame + bits / 8, bits));
                }
                break;
            }
            at += size + (size & 1u);
        }
        return peaks;
    }

    static double Sample(const std::string& bytes, std::size_t at, std::uint16_t bits)
    {
        if (bits == 16) {
            std::int16_t value = 0;
            std::memcpy(&value, &bytes[at], 2);
            return std::fabs(value / 32768.0);
        }
        float value = 0.0f;
        std::memcpy(&value, &bytes[at], 4);
        return std::fabs(static_cast<double>(value));
    }
};

TEST_F(RunnerSoundTest, TheSamplePlaysInAWindowOnTheNullOutput)
{
    std::string output;
    ASSERT_EQ(Run("ALSOFT_DRIVERS=null", "sound.vek", output), 0) << output;
    EXPECT_NE(output.find("DirectSound manager initialized."), std::string::npos) << output;
    EXPECT_NE(output.find("DirectSound manager shutdown."), std::string::npos) << output;
    EXPECT_EQ(output.find("*** ERROR"), std::string::npos) << output;
}

TEST_F(RunnerSoundTest, TheWaveOutputHearsTheSideAndTheDistance)
{
    const Peaks right = Heard(3.0, 0.0);
    ASSERT_GT(right.right, 0.01);
    EXPECT_GT(right.right, 2.0 * right.left);
    const Peaks left = Heard(-3.0, 0.0);
    ASSERT_GT(left.left, 0.01);
    EXPECT_GT(left.left, 2.0 * left.right);
    const Peaks near = Heard(0.0, 2.0);
    const Peaks far = Heard(0.0, 8.0);
    ASSERT_GT(far.left, 0.0);
    EXPECT_NEAR(near.left / far.left, 4.0, 0.2);
    EXPECT_NEAR(near.right / far.right, 4.0, 0.2);
}

} // namespace
