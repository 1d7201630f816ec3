#pragma once

#include <vek/ErrorCode.h>
#include "world/Object.h"

class AudioResource;

// The world object "Sound": one loaded sound at its scene node's position. The SOUNDMANAGER
// component places and starts it while it lies within the manager's audio_range of the
// listener; without a manager it is silent.
//
// Rules:
// - The node's volume is a point, so audio_range finds a sound by its position alone.
// - Activate resets looping 0 and threeD 1 and forgets the sound. looping is kept for
//   scripts but every sound plays looping.
// - Sounds that load the same file share one resource, and with it one voice.
// - Script properties: looping, threeD (boolean). Command: LoadSound "file".
class Sound : public Object {
public:
    Sound();
    ~Sound() override;

    void Cleanup() override;
    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;

    // The loaded sound, owned by the resource cache; null before a load succeeded.
    AudioResource* GetAudio() const { return m_sound; }
    bool IsLooping() const { return m_looping != 0; }
    // Placed in 3D at the object's position; otherwise heard without placement.
    bool IsThreeD() const { return m_threeD != 0; }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    int m_looping = 0;
    int m_threeD = 1;
    AudioResource* m_sound = nullptr;  // owned by the resource cache
};
