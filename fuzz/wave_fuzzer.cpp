// Reads arbitrary bytes as a WAVE file. Whatever loads must be a whole sound the backend can
// take: a valid layout, every sample the size says, a finite duration.
#include "assets/AudioFile.h"
#include "assets/AudioResource.h"
#include "script/ContentFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = "/tmp/vek_wave_fuzzer_" + std::to_string(::getpid()) + ".wav";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    Require(out != nullptr);
    Require(size == 0 || std::fwrite(data, 1, size, out) == size);
    std::fclose(out);

    AudioResource sound;
    ContentFile file;
    Require(file.Open(path.c_str(), ContentFile::MODE_READ) == ERROR_NONE);
    const ERROR_CODE result = AudioFile::Load(&sound, &file, path.c_str(), 0);
    Require(sound.sampleData.size() == sound.dataSize);
    Require(sound.dataSize <= size);
    if (result == ERROR_NONE) {
        Require(sound.channels == 1 || sound.channels == 2);
        Require(sound.bitsPerSample == 8 || sound.bitsPerSample == 16);
        Require(sound.sampleRate <= AudioFile::kMaxSampleRate);
        Require(std::isfinite(sound.duration) && sound.duration >= 0.0f);
        Require(sound.sampleCount == sound.dataSize / (sound.bitsPerSample / 8u));
    }
    file.Close();
    std::remove(path.c_str());
    return 0;
}
