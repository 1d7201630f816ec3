/*
 * Drives a sound backend each frame and wires it into the resource manager. Start opens the device
 * and installs CreateBuffer as the audio hook, so later loads get backend buffers, and then gives
 * sounds already cached theirs. shutDown undoes the registration and invalidates those buffers.
 * Update places the listener, collects loaded Sound objects near it, queues each placement,
 * commits them together, and only then starts playback.
 */
#include "sound/SoundManager.h"

#include "core/LinkedList.h"
#include "core/Log.h"
#include "script/ResourceManager.h"
#include "sound/Sound.h"
#include "world/CameraComponent.h"
#include "world/World.h"

#include <cmath>

using Vek::Log;

namespace {

// Adapts the resource manager's hook signature to the virtual CreateAudioResource; its result code
// is dropped.
void CreateBuffer(SoundManager* manager, AudioResource* sound) { manager->CreateAudioResource(sound); }

// Rejects zero, negative and infinite ranges; NaN fails the first comparison.
bool UsableRange(float range) { return range > 0.0f && std::isfinite(range); }

} // namespace

SoundManager::SoundManager()
{
    addProperty("use_camera", &m_useCamera, PROPERTY_BOOL, sizeof m_useCamera);
    addProperty("audio_range", &m_audioRange, PROPERTY_FLOAT, sizeof m_audioRange);
}

SoundManager::~SoundManager()
{
    // Clears the registration when this manager is still the active one, so the resource manager
    // is not left pointing at a destroyed object.
    if (ResourceManager::ActiveSoundManager() == this) ResourceManager::SetActiveSoundManager(nullptr);
}

SoundManager* SoundManager::Start(SoundManager* manager)
{
    Log::Message(Vek::LOG_MEDIUM, "Initializing %s...\n", manager->ClassName());
    if (manager->Initialize() != ERROR_NONE) {
        // A manager whose device fails to open is deleted here, so the caller must not use its
        // pointer afterwards.
        delete manager;
        return nullptr;
    }
    // The hooks are read, changed in one field and written back, so the other hooks stay as they
    // were.
    ResourceManager::DeviceHooks hooks = ResourceManager::GetDeviceHooks();
    hooks.createAudioResource = CreateBuffer;
    ResourceManager::SetDeviceHooks(hooks);
    ResourceManager::SetActiveSoundManager(manager);
    // Sounds loaded before Start get their buffers only through this call.
    ResourceManager::CreateAudioResources(manager);
    Log::Message(Vek::LOG_MEDIUM, "%s initialized.\n", manager->ClassName());
    return manager;
}

void SoundManager::shutDown()
{
    if (ResourceManager::ActiveSoundManager() == this) ResourceManager::SetActiveSoundManager(nullptr);
    // The backend Shutdown runs only if the subclass marked the manager initialised. Clearing the
    // flag afterwards makes a second call only unregister.
    if (m_initialised == 0) return;
    Log::Message(Vek::LOG_MEDIUM, "Shutting down %s...\n", ClassName());
    Shutdown();
    ResourceManager::InvalidateAudioResources();
    Log::Message(Vek::LOG_MEDIUM, "%s shutdown.\n", ClassName());
    m_initialised = 0;
}

void SoundManager::Update(float /*seconds*/)
{
    if (World::Get() == nullptr) return;
    // The listener stays at the origin, facing with the identity orientation, when no camera is
    // used.
    VECTOR3 listener = VECTOR3_ZERO;
    placeListener(&listener);
    placeSounds(listener);
}

void SoundManager::placeListener(VECTOR3* position)
{
    const CameraComponent* camera = CameraComponent::Get();
    if (m_useCamera == 0 || camera == nullptr) {
        SetListener(*position, MATRIX44_IDENTITY);
        return;
    }
    *position = camera->GetPosition();
    SetListener(*position, camera->GetEye());
}

void SoundManager::placeSounds(const VECTOR3& listener)
{
    LinkedList<Object*> found(&World::ObjectListPool());
    const unsigned long typeBit = Sound::s_typeInfo.typeBit;
    // A zero type bit or an unusable range leaves found empty, so no sound is placed or started
    // this frame.
    if (typeBit != 0 && UsableRange(m_audioRange))
        World::Get()->GetObjectsInSphere(&found, 0, typeBit, listener, m_audioRange);
    LinkedList<Object*> sounds(&World::ObjectListPool());
    for (Container<Object*>* node = found.First(); node != nullptr; node = LinkedList<Object*>::Next(node)) {
        // Sounds without loaded audio are dropped, since the backend operations take only sounds
        // that have a buffer.
        if (static_cast<Sound*>(node->item)->GetAudio() != nullptr) sounds.Append()->item = node->item;
    }
    for (Container<Object*>* node = sounds.First(); node != nullptr; node = LinkedList<Object*>::Next(node))
        UpdateSound(static_cast<Sound*>(node->item));
    // Every placement is committed before any sound starts, so a newly started sound begins at its
    // new position.
    CommitSettings();
    for (Container<Object*>* node = sounds.First(); node != nullptr; node = LinkedList<Object*>::Next(node))
        PlaySound(static_cast<Sound*>(node->item));
}
