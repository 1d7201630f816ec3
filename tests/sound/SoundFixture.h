#pragma once

// An engine with a fake window and a world whose sound manager plays into OpenAL Soft's
// loopback device: the tests render the mix themselves after each update and measure it.
#include "../assets/WaveFixtures.h"
#include "../render/FakeWindow.h"
#include "core/Error.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "platform/DirectSoundManager.h"
#include "script/ResourceManager.h"
#include "sound/Sound.h"
#include "world/World.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sound_test {

using namespace wave_fixture;

// The mean square of each channel over a stretch of the mix.
struct Levels {
    double left = 0.0;
    double right = 0.0;
};

class SoundTest : public testing::Test {
protected:
    static constexpr Format kMono16{1, 1, 22050, 16};
    static constexpr Format kStereo16{1, 2, 22050, 16};

    void SetUp() override
    {
        static int runs = 0;
        directory = std::filesystem::temp_directory_path() /
                    ("vek_sound_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
        std::filesystem::create_directories(directory);
        // One second of the tone: 441 whole periods, so the loop has no seam.
        Write("tone.wav", ToneFile(kMono16, 22050));
        Write("other.wav", ToneFile(kMono16, 22050));
        // The tone in the left channel only.
        Write("left.wav", Riff(Chunk("fmt ", FormatBody(kStereo16)) + Chunk("data", Tone(kStereo16, 22050, 1.0, 0.0))));
        Log().clear();
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback(&Collect);
        engine->SetComponentFactory(WINDOW, CreateFakeWindow);
        engine->CreateComponent(WINDOW, nullptr);
        engine->CreateComponent(WORLD, nullptr);
        engine->SetContentDirectory(directory.c_str());
        DirectSoundManager::SetDeviceOpener(OpenLoopback);
    }

    void TearDown() override
    {
        VekEngine::DeleteInstance();
        DirectSoundManager::SetDeviceOpener(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        std::filesystem::remove_all(directory);
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(directory / name, std::ios::binary) << bytes;
    }

    static ALCdevice* OpenLoopback(std::vector<ALCint>* attributes)
    {
        attributes->insert(attributes->end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
        return alcLoopbackOpenDeviceSOFT(nullptr);
    }

    DirectSoundManager* CreateManager()
    {
        char backend[] = "DIRECTSOUND";
        return static_cast<DirectSoundManager*>(engine->CreateComponent(SOUNDMANAGER, backend));
    }

    void Script(const std::string& text) { engine->ExecuteScript(("Engine() { " + text + " }").c_str()); }

    // Adds a Sound at position (x, y, z) in the world with the block's extra lines.
    Sound* AddSound(float x, float y, float z, const std::string& block = "LoadSound(\"tone.wav\");")
    {
        Script("GetComponent(WORLD) { AllowObjectType(Sound); AddObject(Sound) { SetPosition(VECTOR(" + std::to_string(x) +
               ", " + std::to_string(y) + ", " + std::to_string(z) + ")); " + block + " } }");
        return Newest();
    }

    // The most recently added sound object (the root appends new nodes).
    static Sound* Newest()
    {
        LinkedList<Object*> all(&World::ObjectListPool());
        World::Get()->GetObjectsInSphere(&all, 0, Sound::s_typeInfo.typeBit, VECTOR3_ZERO, 1e30f);
        return all.Last() != nullptr ? static_cast<Sound*>(all.Last()->item) : nullptr;
    }

    // Runs one frame of the engine, then renders frames of the mix.
    Levels Frame(DirectSoundManager* manager, int frames = 4410)
    {
        engine->Update(0.0f);
        std::vector<float> mix(static_cast<std::size_t>(frames) * 2);
        alcRenderSamplesSOFT(manager->Device(), mix.data(), frames);
        Levels levels;
        for (int frame = 0; frame < frames; ++frame) {
            levels.left += static_cast<double>(mix[frame * 2]) * mix[frame * 2];
            levels.right += static_cast<double>(mix[frame * 2 + 1]) * mix[frame * 2 + 1];
        }
        levels.left /= frames;
        levels.right /= frames;
        return levels;
    }

    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Collect(const char* text) { Log().emplace_back(text); }
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : Log()) {
            if (line == text) return true;
        }
        return false;
    }
    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : Log()) {
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }

    std::filesystem::path directory;
    VekEngine* engine = nullptr;
};

} // namespace sound_test
