// Writes the WAVE files the repository ships, made by WaveFixtures.h: the fuzz seeds and the
// sample sound. Run from the repository's root after changing the fixtures:
//   build/dev/bin/write_wave_files .
#include "../WaveFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace wave_fixture;

void Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_wave_files REPOSITORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path seeds = root / "fuzz/corpus/wave_fuzzer";
    const Format mono8{1, 1, 11025, 8};
    const Format stereo16{1, 2, 22050, 16};
    Write(seeds / "mono8.wav", ToneFile(mono8, 50));
    Write(seeds / "stereo16.wav", ToneFile(stereo16, 25));
    Write(seeds / "list_odd_format18.wav",
          Riff(Chunk("fmt ", FormatBody(stereo16, 2)) + Chunk("LIST", "INFOa") + Chunk("data", Tone(stereo16, 10))));
    Write(seeds / "data_first_huge_size.wav", Riff(Chunk("data", Tone(mono8, 8)) + Chunk("fmt ", FormatBody(mono8)), 0x7FFFFFF0));

    // The sample sound: 110 whole periods of the tone (a quarter of a second), looped by the sample script.
    Write(root / "content/samples/tone.wav", ToneFile(Format{1, 1, 11025, 8}, 2750));
    return 0;
}
