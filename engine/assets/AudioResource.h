#pragma once

#include "core/ErrorCode.h"
#include "script/ResourceHeader.h"

#include <cstdint>
#include <vector>

class ContentFile;

// One loaded sound: its samples as stored in the file and the sound backend's buffer.
class AudioResource : public ResourceHeader {
public:
    void* deviceBuffer = nullptr;
    std::vector<std::uint8_t> sampleData;
};

// Reads the sound file open in file into sound and hands it to the sound manager, if any.
ERROR_CODE ReadAudioFile(AudioResource& sound, ContentFile& file);
