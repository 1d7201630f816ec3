#pragma once

#include <vek/ErrorCode.h>
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "script/EngineComponent.h"

class AudioResource;
class Sound;

// The SOUNDMANAGER component: every frame it places the listener (at the camera's eye unless
// use_camera is cleared) and places and starts the Sound objects within audio_range of it,
// committing the frame's 3D settings at once. A backend supplies the seven device
// operations; the manager exists only once its backend has opened the device (Start).
//
// Rules:
// - audio_range that is not positive and finite collects no sound.
// - A sound keeps playing, where it was last placed, once it has left the range.
// - While the manager lives, every loaded sound gets its backend buffer (at load, or at
//   Start for those loaded before); when it goes, every sound loses it.
// - Script properties: use_camera (boolean, 1), audio_range (float, 1000).
class SoundManager : public EngineComponent {
public:
    static constexpr float kDefaultAudioRange = 1000.0f;

    SoundManager();
    ~SoundManager() override;

    EngineComponentType ComponentType() const final { return SOUNDMANAGER; }
    // Without a WORLD component, nothing.
    void Update(float seconds) override;

    // Makes the backend's buffer for a loaded sound and stores it as its device buffer.
    virtual ERROR_CODE CreateAudioResource(AudioResource* sound) = 0;
    // Opens the device; 0 at once when it is open already.
    virtual ERROR_CODE Initialize() = 0;
    // Releases every buffer, the listener and the device.
    virtual void Shutdown() = 0;
    // Places the listener; orientation's rows 2 and 1 are its front and top (deferred).
    virtual void SetListener(const VECTOR3& position, const MATRIX44& orientation) = 0;
    // Applies every deferred 3D setting at once.
    virtual void CommitSettings() = 0;
    // Places one sound that has a buffer (deferred).
    virtual void UpdateSound(Sound* sound) = 0;
    // Starts one sound that has a buffer, looping; a sound already playing goes on.
    virtual void PlaySound(Sound* sound) = 0;

    // Logs, initialises manager and gives every cached sound its buffer; the manager, or
    // null (manager destroyed) when Initialize failed.
    static SoundManager* Start(SoundManager* manager);

    bool IsInitialised() const { return m_initialised != 0; }
    bool UsesCamera() const { return m_useCamera != 0; }
    float AudioRange() const { return m_audioRange; }
    void SetAudioRange(float range) { m_audioRange = range; }

protected:
    void setInitialised(int initialised) { m_initialised = initialised; }
    // The shutting-down sequence; a backend's destructor runs it while it can still Shutdown.
    void shutDown();

private:
    void placeListener(VECTOR3* position);
    void placeSounds(const VECTOR3& listener);

    int m_initialised = 0;
    int m_useCamera = 1;
    float m_audioRange = kDefaultAudioRange;
};
