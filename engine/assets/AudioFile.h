#pragma once

#include <vek/ErrorCode.h>

class AudioResource;
class ContentFile;

// Reads PCM RIFF/WAVE files into sound resources. Every header field is hostile: counts are
// 64-bit, a chunk never reaches past the end of the file, and the walk stops at the first
// chunk header the file cannot hold whole. Chunks come in any order; identifiers are
// compared without regard to case; a chunk of odd size is followed by one pad byte. On
// failure the resource keeps what was read before the fault and gets no device buffer.
class AudioFile {
public:
    // Reads file as a sound by the last three characters of fileName ("WAV", case ignored;
    // anything else is a file error). With createDeviceBuffer set, a sound manager that
    // exists makes the sound's buffer; its result does not decide the load's.
    static ERROR_CODE Load(AudioResource* out, ContentFile* file, const char* fileName, int createDeviceBuffer);
    // The RIFF/WAVE reader. ERROR_FILE for anything but 1- or 2-channel PCM of 8 or 16 bits
    // at up to kMaxSampleRate Hz, for a data or format chunk that the file cannot hold, a
    // format chunk shorter than 16 bytes, or a file without a format chunk. A file without
    // a data chunk reads as a sound without samples.
    static ERROR_CODE ReadWAVE(ContentFile* file, AudioResource* out);

    static constexpr unsigned kMaxSampleRate = 50000;
};
