#pragma once

#include <vek/ErrorCode.h>
#include "script/ResourceHeader.h"

#include <cstdint>
#include <vector>

class ContentFile;

// One loaded sound: its PCM samples exactly as the file stores them and the sound backend's
// buffer made from them. Every field is zero (or empty) until a reader fills it.
class AudioResource : public ResourceHeader {
public:
    // The backend's record for this sound; not owned (the sound manager frees it). Null
    // until a sound manager makes it, and again once the manager has gone.
    void* deviceBuffer = nullptr;
    // The "data" chunk byte for byte: 8-bit samples unsigned, 16-bit signed little-endian,
    // channels interleaved.
    std::vector<std::uint8_t> sampleData;
    std::uint32_t dataSize = 0;  // bytes of sampleData
    std::uint16_t channels = 0;  // 1 or 2
    std::uint32_t sampleRate = 0;  // per channel, at most 50000
    std::uint16_t bitsPerSample = 0;  // 8 or 16
    std::uint32_t averageBytesPerSecond = 0;  // as stored in the file
    std::uint16_t blockAlignment = 0;  // as stored in the file
    float duration = 0.0f;  // seconds; 0 when the file gives no byte rate
    std::uint32_t sampleCount = 0;  // the samples of all channels together

    // Frees the samples; the device buffer is the sound manager's to release.
    void ReleaseData();
};

// The resource manager's reader: AudioFile::Load with the file's own path, making the
// device buffer when a sound manager exists.
ERROR_CODE ReadAudioFile(AudioResource& sound, ContentFile& file);
