/*
 * Implements the sound manager on OpenAL. Initialize opens a device through a replaceable opener
 * and then a context with fixed mixing attributes, and it needs the deferred-update and
 * source-spatialize extensions. Each audio resource gets a pooled voice with one buffer and one
 * looping source, linked back through the resource's deviceBuffer. During a frame, SetListener and
 * UpdateSound batch their changes as deferred updates that CommitSettings applies together. Every
 * position and axis is passed to OpenAL with its z negated.
 */
#include "platform/DirectSoundManager.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include "assets/AudioResource.h"
#include "core/ContainerPool.h"
#include "core/Error.h"
#include "script/EngineServices.h"
#include "sound/Sound.h"
#include "world/SceneNode.h"

#include <cmath>

namespace {

// Axes closer to parallel than this give the listener no orientation.
constexpr float kMinimumAxisCross = 1e-6f;
// Sounds are heard up to here, as far as the clamped inverse-distance model goes.
constexpr ALfloat kMaximumDistance = 1.0e9f;

// Null means Initialize opens the default device.
constinit DirectSoundManager::DeviceOpener g_opener = nullptr;

// Adds no attributes; an opener set through SetDeviceOpener may append some for the context.
ALCdevice* OpenDefaultDevice(std::vector<ALCint>* /*attributes*/) { return alcOpenDevice(nullptr); }

ContainerPool<DirectSoundAudio>& VoicePool()
{
    static ContainerPool<DirectSoundAudio> pool("DirectSoundAudio");
    return pool;
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Row index of the orientation: what (0, 0, 1) or (0, 1, 0) become without the translation.
VECTOR3 Row(const MATRIX44& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

// Normalises both axes; false (axes untouched) when they are not finite and independent.
bool UsableAxes(VECTOR3* front, VECTOR3* top)
{
    if (!Finite(*front) || !Finite(*top)) return false;
    const float frontLength = front->Length();
    const float topLength = top->Length();
    // Written as !(x > 0) so that a NaN length fails as well.
    if (!(frontLength > 0.0f) || !(topLength > 0.0f) || !std::isfinite(frontLength) || !std::isfinite(topLength))
        return false;
    const VECTOR3 f = *front * (1.0f / frontLength);
    const VECTOR3 t = *top * (1.0f / topLength);
    // For example, front (0,0,1) and top (0,0,2) normalise to the same axis with a cross product
    // of 0, so both are rejected and the caller keeps its previous axes.
    if (!(Cross(f, t).Length() > kMinimumAxisCross)) return false;
    *front = f;
    *top = t;
    return true;
}

ALenum BufferFormat(const AudioResource& sound)
{
    // Any channel count other than 1 is treated as stereo, and any sample size other than 8 bits
    // as 16.
    if (sound.channels == 1) return sound.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return sound.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

void SetVoiceDefaults(ALuint source)
{
    // Every voice loops, and with both cone angles at 360 degrees no direction attenuates it.
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(source, AL_MAX_DISTANCE, kMaximumDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(source, AL_CONE_INNER_ANGLE, 360.0f);
    alSourcef(source, AL_CONE_OUTER_ANGLE, 360.0f);
    // An outside volume of 0 (no attenuation) is full volume.
    alSourcef(source, AL_CONE_OUTER_GAIN, 1.0f);
}

Container<DirectSoundAudio>* VoiceNode(const AudioResource* sound)
{
    // deviceBuffer holds the pool node that CreateAudioResource stored there, or null.
    return sound != nullptr ? static_cast<Container<DirectSoundAudio>*>(sound->deviceBuffer) : nullptr;
}

} // namespace

void DirectSoundManager::SetDeviceOpener(DeviceOpener opener) { g_opener = opener; }

SoundManager* DirectSoundManager::Create() { return SoundManager::Start(new DirectSoundManager()); }

// Voices come from one pool for the whole library.
DirectSoundManager::DirectSoundManager() { m_voices.SetPool(&VoicePool()); }

DirectSoundManager::~DirectSoundManager()
{
    shutDown();
    closeDevice();
    // Returns whatever nodes remain to the pool.
    m_voices.Clear();
}

DirectSoundAudio* DirectSoundManager::Voice(const Sound* sound)
{
    Container<DirectSoundAudio>* node = VoiceNode(sound != nullptr ? sound->GetAudio() : nullptr);
    return node != nullptr ? &node->item : nullptr;
}

// --- Device -----------------------------------------------------------------------------

ERROR_CODE DirectSoundManager::Initialize()
{
    // Calling it again once initialised does nothing.
    if (IsInitialised()) return ERROR_NONE;
    // Fails while the engine has no WINDOW component.
    if (EngineServices::GetComponent(WINDOW) == nullptr)
        return BaseError(ERROR_FAILED, "a window is required to setup DirectSound");
    // Drops any device and context left from a failed earlier attempt.
    closeDevice();
    std::vector<ALCint> deviceAttributes;
    // The opener picks the device and may add attributes that openContext appends to its own.
    m_device = (g_opener != nullptr ? g_opener : OpenDefaultDevice)(&deviceAttributes);
    if (m_device == nullptr) return BaseError(ERROR_FAILED, "DirectSoundCreate8 failed");
    const ERROR_CODE result = openContext(deviceAttributes);
    // On failure the device is closed again, so no half-opened state survives.
    if (result != ERROR_NONE) {
        closeDevice();
        return result;
    }
    setInitialised(1);
    return ERROR_NONE;
}

ERROR_CODE DirectSoundManager::openContext(const std::vector<ALCint>& deviceAttributes)
{
    // Fixed mixing rate and source counts come first; ALC reads the list as pairs ended by the 0
    // pushed below.
    std::vector<ALCint> attributes{ALC_FREQUENCY, kMixingRate, ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES,
                                   kStereoSources};
    attributes.insert(attributes.end(), deviceAttributes.begin(), deviceAttributes.end());
    attributes.push_back(0);
    m_context = alcCreateContext(m_device, attributes.data());
    if (m_context == nullptr) return BaseError(ERROR_FAILED, "setPrimaryBufferFormat SetFormat failed");
    // Making the context current sends all later al calls to it.
    if (alcMakeContextCurrent(m_context) != ALC_TRUE) return BaseError(ERROR_FAILED, "SetCooperativeLevel failed");
    if (alIsExtensionPresent("AL_SOFT_deferred_updates") != AL_TRUE ||
        alIsExtensionPresent("AL_SOFT_source_spatialize") != AL_TRUE)
        return BaseError(ERROR_FAILED, "get3DListener QueryInterface failed");
    // Together with each voice's reference distance of 1 and maximum distance of 1e9, this sets
    // how loudness falls with distance.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    return ERROR_NONE;
}

void DirectSoundManager::Shutdown()
{
    while (Container<DirectSoundAudio>* node = m_voices.First()) releaseVoice(node);
    closeDevice();
    setInitialised(0);
}

void DirectSoundManager::closeDevice()
{
    if (m_context != nullptr) {
        // A context still current is unbound before it is destroyed.
        if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device != nullptr) alcCloseDevice(m_device);
    m_device = nullptr;
    // Any deferred batch went with the context, so the next defer must start a new one.
    m_deferring = false;
}

// --- Sounds -----------------------------------------------------------------------------

ERROR_CODE DirectSoundManager::CreateAudioResource(AudioResource* sound)
{
    if (m_context == nullptr) return BaseError(ERROR_FAILED, "could not create %s specific audio resource", ClassName());
    // Nulled first, so a failure below leaves the resource with no link to a voice.
    sound->deviceBuffer = nullptr;
    Container<DirectSoundAudio>* node = m_voices.Append();
    node->item = DirectSoundAudio{};
    DirectSoundAudio& voice = node->item;
    // Reads and clears any earlier error, so each check below reports only the call before it.
    alGetError();
    alGenBuffers(1, &voice.buffer);
    if (alGetError() != AL_NO_ERROR) voice.buffer = 0;
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR) voice.source = 0;
    if (voice.buffer == 0 || voice.source == 0) {
        releaseVoice(node);
        return BaseError(ERROR_FAILED, "unable to create DirectSound buffer");
    }
    // OpenAL takes whole frames only.
    const std::uint32_t frameBytes = sound->channels * (sound->bitsPerSample / 8u);
    const std::uint32_t bytes = frameBytes != 0 ? sound->dataSize - sound->dataSize % frameBytes : 0;
    // Rejects zero-byte frames, such as 0 channels or 4-bit samples, and sample data shorter than
    // the rounded size.
    const bool usable = frameBytes != 0 && sound->sampleData.size() >= bytes;
    if (usable) alBufferData(voice.buffer, BufferFormat(*sound), sound->sampleData.data(), static_cast<ALsizei>(bytes),
                             static_cast<ALsizei>(sound->sampleRate));
    if (!usable || alGetError() != AL_NO_ERROR) {
        releaseVoice(node);
        return BaseError(ERROR_FAILED, "fillBufferWithSound - could not lock buffer");
    }
    alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(voice.buffer));
    SetVoiceDefaults(voice.source);
    // Linked only once the voice is complete, so Voice finds nothing for a resource whose creation
    // failed.
    sound->deviceBuffer = node;
    return ERROR_NONE;
}

void DirectSoundManager::releaseVoice(Container<DirectSoundAudio>* node)
{
    DirectSoundAudio& voice = node->item;
    if (voice.source != 0) {
        // The source is stopped before it is deleted.
        alSourceStop(voice.source);
        alDeleteSources(1, &voice.source);
    }
    if (voice.buffer != 0) alDeleteBuffers(1, &voice.buffer);
    // Handles are zeroed before the node returns to the pool.
    voice = DirectSoundAudio{};
    m_voices.Remove(node);
}

// --- The frame --------------------------------------------------------------------------

void DirectSoundManager::defer()
{
    // Starts a batch only once; later calls join the batch until CommitSettings ends it.
    if (m_deferring || m_context == nullptr) return;
    alDeferUpdatesSOFT();
    m_deferring = true;
}

void DirectSoundManager::SetListener(const VECTOR3& position, const MATRIX44& orientation)
{
    if (m_context == nullptr) return;
    // A non-finite position is ignored and the previous one is kept.
    if (Finite(position)) m_listenerPosition = position;
    // Row 2 of the orientation is the listener's forward axis and row 1 its up axis.
    VECTOR3 front = Row(orientation, 2);
    VECTOR3 top = Row(orientation, 1);
    if (UsableAxes(&front, &top)) {
        m_listenerFront = front;
        m_listenerTop = top;
    }
    defer();
    const VECTOR3& p = m_listenerPosition;
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat axes[6] = {m_listenerFront.x, m_listenerFront.y, -m_listenerFront.z,
                             m_listenerTop.x,   m_listenerTop.y,   -m_listenerTop.z};
    alListenerfv(AL_ORIENTATION, axes);
}

void DirectSoundManager::CommitSettings()
{
    // Does nothing when no change was deferred since the last commit.
    if (!m_deferring) return;
    alProcessUpdatesSOFT();
    m_deferring = false;
}

void DirectSoundManager::UpdateSound(Sound* sound)
{
    DirectSoundAudio* voice = Voice(sound);
    if (voice == nullptr || m_context == nullptr) return;
    SceneNode* node = sound->GetSceneNode();
    // The last finite position is kept when the node is missing or its position is not finite.
    if (node != nullptr && Finite(node->GetWorldPosition())) voice->lastPosition = node->GetWorldPosition();
    defer();
    const ALuint source = voice->source;
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, -1.0f);
    // 3D sounds are placed in the world and spatialised.
    if (sound->IsThreeD()) {
        const VECTOR3& p = voice->lastPosition;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        alSource3f(source, AL_POSITION, p.x, p.y, -p.z);
    } else {
        // Unplaced: at the listener, where no distance or direction applies.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
}

void DirectSoundManager::PlaySound(Sound* sound)
{
    DirectSoundAudio* voice = Voice(sound);
    if (voice == nullptr || m_context == nullptr) return;
    ALint state = AL_STOPPED;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    // A voice that is already playing is not restarted.
    if (state != AL_PLAYING) alSourcePlay(voice->source);
}
