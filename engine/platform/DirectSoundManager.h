#pragma once

#include "core/LinkedList.h"
#include <vek/Vector3.h>
#include "sound/SoundManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

// One sound's voice: an OpenAL buffer with its samples and the one source that plays it.
// What an AudioResource's device buffer points to while the manager lives.
struct DirectSoundAudio {
    ALuint buffer = 0;
    ALuint source = 0;
    VECTOR3 lastPosition{0.0f, 0.0f, 0.0f};  // the last finite position handed to OpenAL
};

// The sound backend of the script name "DIRECTSOUND", over OpenAL Soft.
//
// Mapping rules:
// - The engine's frame is left-handed with +z forward, OpenAL's right-handed: z of every
//   position, velocity and direction is negated on the way in.
// - One context at kMixingRate Hz with room for kMonoSources + kStereoSources sources; the
//   distance model is inverse distance, clamped, reference distance 1 and rolloff 1.
// - Every 3D setting of a frame is deferred and applied by CommitSettings.
// - threeD sounds are spatialised (stereo files too); the others play unplaced, centred.
// - A playing source is never played again (that would restart it).
// - OpenAL never gets a NaN: a non-finite position keeps the last good one, and a listener
//   orientation without two independent finite axes keeps the previous orientation.
// - OpenAL mixes on a thread of its own; the engine calls it only from its own thread.
// - The device is opened by the device opener (SetDeviceOpener) and closed when the
//   manager goes, before the library can be unloaded.
class DirectSoundManager final : public SoundManager {
public:
    static constexpr ALCint kMixingRate = 22050;
    static constexpr ALCint kMonoSources = 4000;
    static constexpr ALCint kStereoSources = 255;

    // Opens the output device; may append context attributes (pairs) that the device needs.
    using DeviceOpener = ALCdevice* (*)(std::vector<ALCint>* attributes);
    // null restores the default: the system's default device.
    static void SetDeviceOpener(DeviceOpener opener);

    // Started through SoundManager::Start; null after reporting when the device cannot open.
    static SoundManager* Create();
    ~DirectSoundManager() override;

    const char* ClassName() const override { return "DirectSound manager"; }
    ERROR_CODE CreateAudioResource(AudioResource* sound) override;
    ERROR_CODE Initialize() override;
    void Shutdown() override;
    void SetListener(const VECTOR3& position, const MATRIX44& orientation) override;
    void CommitSettings() override;
    void UpdateSound(Sound* sound) override;
    void PlaySound(Sound* sound) override;

    ALCdevice* Device() const { return m_device; }
    unsigned VoiceCount() const { return m_voices.Count(); }
    // The voice of a sound's resource, or null when it has none.
    static DirectSoundAudio* Voice(const Sound* sound);

private:
    DirectSoundManager();
    ERROR_CODE openContext(const std::vector<ALCint>& deviceAttributes);
    void closeDevice();
    void defer();
    void releaseVoice(Container<DirectSoundAudio>* node);

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_deferring = false;
    VECTOR3 m_listenerPosition{0.0f, 0.0f, 0.0f};
    VECTOR3 m_listenerFront{0.0f, 0.0f, 1.0f};
    VECTOR3 m_listenerTop{0.0f, 1.0f, 0.0f};
    LinkedList<DirectSoundAudio> m_voices;
};
