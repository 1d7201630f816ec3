/*
 * Checks AudioFile's WAVE reader against byte-exact files built with the wave_fixture helpers.
 * Each WaveCase is written to the test directory, opened as a ContentFile and loaded. The test
 * then compares the result code, the single '*** ' error line, the stored data size and, on
 * success, the sample count and duration. Two further tests check that the samples equal the data
 * chunk byte for byte together with the format fields. They also check that ResourceManager's
 * sound cache loads a file once, hands the sound to the device hook and creates nothing for a
 * failed read.
 */
#include "AssetTestSupport.h"
#include "WaveFixtures.h"
#include "assets/AudioFile.h"
#include "assets/AudioResource.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

using asset_test::AssetTest;
using asset_test::Lines;
using namespace wave_fixture;

// Format holds the format tag, channels, sample rate and bits per sample. Tag 1 is the PCM that
// the reader accepts, as the FloatFormat case with tag 3 shows by being refused.
constexpr Format kMono8{1, 1, 22050, 8};
constexpr Format kMono16{1, 1, 22050, 16};
constexpr Format kStereo16{1, 2, 44100, 16};

std::string Fmt(const Format& format) { return Chunk("fmt ", FormatBody(format)); }
// frames counts sample frames, so the chunk holds frames times channels times bytes per sample;
// for example, Data(kMono16, 50) gives 50 * 1 * 2 = 100 bytes.
std::string Data(const Format& format, std::uint32_t frames) { return Chunk("data", Tone(format, frames)); }

// One row of the parameter table. It holds the file bytes and name, the expected load result and
// error detail, and the expected dataSize. sampleCount and duration are checked only when result
// is ERROR_NONE.
struct WaveCase {
    const char* name;
    std::string bytes;
    const char* fileName;
    ERROR_CODE result;
    const char* error;  // the detail of the one error line, or null for none
    std::uint32_t dataSize;
    std::uint32_t sampleCount;
    float duration;
};

class AudioFileCases : public AssetTest, public testing::WithParamInterface<WaveCase> {};

TEST_P(AudioFileCases, ReadsTheSoundOrGivesOneClearError)
{
    const WaveCase& c = GetParam();
    const std::string path = WriteFile(c.fileName, c.bytes);
    ContentFile file;
    ASSERT_EQ(file.Open(path.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    AudioResource sound;
    EXPECT_EQ(AudioFile::Load(&sound, &file, path.c_str(), 1), c.result);
    std::vector<std::string> errors;
    // Only lines starting with '*** ' count as errors. The LOG_MEDIUM progress messages land in
    // Lines() too and are skipped here.
    for (const std::string& line : Lines()) {
        if (line.rfind("*** ", 0) == 0) errors.push_back(line);
    }
    if (c.error != nullptr) {
        ASSERT_EQ(errors.size(), 1u);
        // An error line is '*** ERROR: file error ', then the detail, then a newline, so each
        // detail in the table must match the reader's text exactly.
        EXPECT_EQ(errors[0], std::string("*** ERROR: file error ") + c.error + "\n");
    } else {
        // The streamed errors[0] is evaluated only when the expectation fails, that is, only when
        // the list is not empty.
        EXPECT_TRUE(errors.empty()) << errors[0];
    }
    // These are checked even after a failure, because a data chunk read before the error stays.
    // DataKeptBeforeBadFormat and NoFormatChunk expect 100 bytes with ERROR_FILE.
    EXPECT_EQ(sound.dataSize, c.dataSize);
    EXPECT_EQ(sound.sampleData.size(), c.dataSize);
    if (c.result != ERROR_NONE) return;
    // sampleCount is the data size divided by the bytes of one sample, counting every channel
    // separately. The stereo case expects 176400 / 2 = 88200, not the 44100 frames.
    EXPECT_EQ(sound.sampleCount, c.sampleCount);
    EXPECT_TRUE(std::isfinite(sound.duration));
    // The expected duration is the data size over the byte rate: 100 bytes of 16-bit mono at 22050
    // Hz is 100 / 44100 s. NoByteRate expects 0 rather than an infinite value, which isfinite also
    // rules out.
    EXPECT_FLOAT_EQ(sound.duration, c.duration);
}

// The shared detail for formats outside the accepted ranges and for sizes the file cannot back
// with bytes.
const char* const kSuspicious = "suspicious data in WAVE file";

std::vector<WaveCase> Cases()
{
    const Format rate48000{1, 1, 48000, 16};
    const Format rate96000{1, 1, 96000, 16};
    const Format bits24{1, 1, 22050, 24};
    const Format channels4{1, 4, 22050, 16};
    const Format floats{3, 1, 22050, 32};
    // 22050 frames of 8-bit mono make 22050 bytes, one second at 22050 bytes per second.
    const std::string mono8 = Data(kMono8, 22050);
    const std::string hundred = Data(kMono16, 50);  // 100 bytes
    // The expected sizes follow from the last data chunk read. For example,
    // SecondDataReplacesFirst keeps only the 2-byte 'xy' chunk, giving 2 samples and 2 / 22050 s.
    // MixedCaseExtension expects '.Wav' to be accepted, while '.mp3' is refused before any
    // parsing.
    return {
        {"Stereo16At44100", ToneFile(kStereo16, 44100), "a.wav", ERROR_NONE, nullptr, 176400, 88200, 1.0f},
        {"Mono8At22050", ToneFile(kMono8, 22050), "a.wav", ERROR_NONE, nullptr, 22050, 22050, 1.0f},
        {"Rate48000Loads", ToneFile(rate48000, 4800), "a.wav", ERROR_NONE, nullptr, 9600, 4800, 0.1f},
        {"Rate96000", ToneFile(rate96000, 10), "a.wav", ERROR_FILE, kSuspicious, 0, 0, 0.0f},
        {"Bits24", Riff(Fmt(bits24) + Chunk("data", std::string(30, '\0'))), "a.wav", ERROR_FILE, kSuspicious, 0, 0, 0.0f},
        {"FourChannels", ToneFile(channels4, 10), "a.wav", ERROR_FILE, kSuspicious, 0, 0, 0.0f},
        {"FloatFormat", Riff(Fmt(floats) + Chunk("data", std::string(40, '\0'))), "a.wav", ERROR_FILE,
         "not a Microsoft PCM format WAVE file", 0, 0, 0.0f},
        {"NotRiff", "RIFX" + ToneFile(kMono16, 10).substr(4), "a.wav", ERROR_FILE, "not a RIFF file", 0, 0, 0.0f},
        {"NotWave", Riff(Fmt(kMono16) + hundred, -1, "AVI "), "a.wav", ERROR_FILE, "not a WAVE file", 0, 0, 0.0f},
        {"EmptyFile", "", "a.wav", ERROR_FILE, "not a RIFF file", 0, 0, 0.0f},
        {"MixedCaseExtension", ToneFile(kMono16, 50), "sound.Wav", ERROR_NONE, nullptr, 100, 50, 100.0f / 44100.0f},
        {"Mp3Extension", ToneFile(kMono16, 50), "sound.mp3", ERROR_FILE, "unrecognized audio file format '.mp3'", 0, 0, 0.0f},
        {"ListBetweenFormatAndData", Riff(Fmt(kMono16) + Chunk("LIST", "INFOabcd") + hundred), "a.wav", ERROR_NONE, nullptr,
         100, 50, 100.0f / 44100.0f},
        {"Format18", Riff(Chunk("fmt ", FormatBody(kMono16, 2)) + hundred), "a.wav", ERROR_NONE, nullptr, 100, 50,
         100.0f / 44100.0f},
        {"DataBeforeFormat", Riff(hundred + Fmt(kMono16)), "a.wav", ERROR_NONE, nullptr, 100, 50, 100.0f / 44100.0f},
        {"UpperCaseIds", Riff(Chunk("FMT ", FormatBody(kMono16)) + Chunk("DATA", Tone(kMono16, 50))), "a.wav", ERROR_NONE,
         nullptr, 100, 50, 100.0f / 44100.0f},
        {"NoDataChunk", Riff(Fmt(kMono16)), "a.wav", ERROR_NONE, nullptr, 0, 0, 0.0f},
        {"SecondDataReplacesFirst", Riff(Fmt(kMono8) + Chunk("data", "abcd") + Chunk("data", "xy")), "a.wav", ERROR_NONE,
         nullptr, 2, 2, 2.0f / 22050.0f},
        {"DataKeptBeforeBadFormat", Riff(hundred + Fmt(bits24)), "a.wav", ERROR_FILE, kSuspicious, 100, 0, 0.0f},
        // A 40-byte file must not make the reader allocate what its data chunk claims.
        {"DataSizeBeyondFile", Riff(Fmt(kMono16) + Chunk("data", "abcd", 0xFFFFFFF0u)), "a.wav", ERROR_FILE, kSuspicious, 0,
         0, 0.0f},
        {"DataCutShort", Riff(Fmt(kMono16) + Chunk("data", "abcd", 100)), "a.wav", ERROR_FILE, kSuspicious, 0, 0, 0.0f},
        {"FormatCutShort", Riff(Chunk("fmt ", FormatBody(kMono16).substr(0, 10), 16)), "a.wav", ERROR_FILE, kSuspicious, 0,
         0, 0.0f},
        // A RIFF size that a 32-bit signed count reads as negative.
        {"RiffSizeAbove2GiB", Riff(Fmt(kMono8) + mono8, 0xFFFFFFF0u), "a.wav", ERROR_NONE, nullptr, 22050, 22050, 1.0f},
        // Only the end of the file ends the walk: no reads past it, however many the size asks.
        {"RiffSizeLargerThanFile", Riff(Fmt(kMono8) + mono8, 0x7FFFFFF0), "a.wav", ERROR_NONE, nullptr, 22050, 22050, 1.0f},
        {"ChunkLargerThanRiffCount", Riff(Fmt(kMono8) + mono8 + Chunk("junk", "abcd", 0xFFFFFFF0u)), "a.wav", ERROR_NONE,
         nullptr, 22050, 22050, 1.0f},
        {"HeaderCutAtEnd", Riff(Fmt(kMono8) + mono8 + "LI"), "a.wav", ERROR_NONE, nullptr, 22050, 22050, 1.0f},
        {"NoFormatChunk", Riff(hundred), "a.wav", ERROR_FILE, kSuspicious, 100, 0, 0.0f},
        // The next header must not be read as the missing bits per sample (here 16).
        {"FormatShorterThan16", Riff(Chunk("fmt ", FormatBody(kMono16).substr(0, 14)) + Chunk(std::string("\x10\0xx", 4), "") + hundred),
         "a.wav", ERROR_FILE, kSuspicious, 0, 0, 0.0f},
        {"Format40", Riff(Chunk("fmt ", FormatBody(kMono16, 24)) + hundred), "a.wav", ERROR_NONE, nullptr, 100, 50,
         100.0f / 44100.0f},
        {"Format20", Riff(Chunk("fmt ", FormatBody(kMono16, 4)) + hundred), "a.wav", ERROR_NONE, nullptr, 100, 50,
         100.0f / 44100.0f},
        {"NoByteRate", Riff(Chunk("fmt ", FormatBody(kMono16, 0, 0)) + hundred), "a.wav", ERROR_NONE, nullptr, 100, 50, 0.0f},
        {"OddListBeforeData", Riff(Fmt(kMono16) + Chunk("LIST", "abc") + hundred), "a.wav", ERROR_NONE, nullptr, 100, 50,
         100.0f / 44100.0f},
        {"OddDataWithoutPadAtEnd", Riff(Fmt(kMono8) + Chunk("data", "abcde", -1, false)), "a.wav", ERROR_NONE, nullptr, 5, 5,
         5.0f / 22050.0f},
    };
}

// The case name becomes the test name's suffix, so each name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wave, AudioFileCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<WaveCase>& p) { return p.param.name; });

// Calls ReadWAVE directly, which takes no file name, so unlike Load it has no extension to check.
TEST_F(AssetTest, SamplesAreTheDataChunkByteForByte)
{
    const std::string samples = Tone(kStereo16, 100);
    const std::string path = WriteFile("tone.wav", Riff(Fmt(kStereo16) + Chunk("data", samples)));
    ContentFile file;
    ASSERT_EQ(file.Open(path.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    AudioResource sound;
    ASSERT_EQ(AudioFile::ReadWAVE(&file, &sound), ERROR_NONE);
    EXPECT_EQ(std::string(sound.sampleData.begin(), sound.sampleData.end()), samples);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.sampleRate, 44100u);
    EXPECT_EQ(sound.bitsPerSample, 16);
    // The block alignment is channels times bytes per sample, 2 * 2 = 4, and the byte rate is
    // 44100 * 4 = 176400.
    EXPECT_EQ(sound.blockAlignment, 4);
    EXPECT_EQ(sound.averageBytesPerSecond, 176400u);
    sound.ReleaseData();
    EXPECT_TRUE(sound.sampleData.empty());
}

// The resource manager's sound cache reads through AudioFile, logs the load and asks the
// active sound manager for a buffer; a failed read makes none.
TEST_F(AssetTest, TheSoundCacheLoadsAndHandsTheSoundToTheSoundManager)
{
    WriteFile("ok.wav", ToneFile(kMono16, 100));
    // bad.wav has a data chunk but no fmt chunk, so its read fails with ERROR_FILE, as in the
    // NoFormatChunk case.
    WriteFile("bad.wav", Riff(Chunk("data", "ab")));
    // The original hooks are saved so they can be put back at the end, leaving later tests with
    // the hooks they started with.
    const ResourceManager::DeviceHooks saved = ResourceManager::GetDeviceHooks();
    ResourceManager::DeviceHooks hooks = saved;
    // The lambda captures nothing, so it counts through a static. The static is reset here because
    // it keeps its value if the test runs again.
    static int s_made = 0;
    s_made = 0;
    hooks.createAudioResource = [](SoundManager*, AudioResource* sound) {
        ++s_made;
        // Pointing deviceBuffer at the sound itself gives the test a non-null value it can
        // recognise afterwards.
        sound->deviceBuffer = sound;
    };
    ResourceManager::SetDeviceHooks(hooks);
    int managerStandIn = 0;
    // The hook never reads its SoundManager argument, so the test code never dereferences this
    // pointer.
    ResourceManager::SetActiveSoundManager(reinterpret_cast<SoundManager*>(&managerStandIn));
    // The test loads 'ok.wav' and 'bad.wav' by bare name from this directory. PopContentDirectory
    // at the end undoes this push.
    ResourceManager::SetContentDirectory(directory.c_str());
    // Cleared after setup so that entries 0 to 3 are exactly the messages of the three loads.
    Lines().clear();

    AudioResource* sound = nullptr;
    EXPECT_EQ(ResourceManager::LoadSound("ok.wav", &sound), ERROR_NONE);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->deviceBuffer, sound);
    EXPECT_EQ(sound->sampleCount, 100u);
    AudioResource* again = nullptr;
    // A second load must return the cached pointer. s_made staying at 1 shows that no second
    // buffer was made.
    EXPECT_EQ(ResourceManager::LoadSound("ok.wav", &again), ERROR_NONE);
    EXPECT_EQ(again, sound);
    AudioResource* bad = nullptr;
    EXPECT_EQ(ResourceManager::LoadSound("bad.wav", &bad), ERROR_FILE);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(s_made, 1);

    // The global changes are undone before the log checks, in reverse order of making them.
    ResourceManager::SetActiveSoundManager(nullptr);
    ResourceManager::PopContentDirectory();
    ResourceManager::SetDeviceHooks(saved);
    // Each load logs 'Loading sound ...', and only the first successful load adds the '(first
    // load)' line. The failed read's error line comes after entry 3 and is not checked.
    EXPECT_EQ(Lines()[0], "Loading sound 'ok.wav'...\n");
    EXPECT_EQ(Lines()[1], "\t(first load)\n");
    EXPECT_EQ(Lines()[2], "Loading sound 'ok.wav'...\n");
    EXPECT_EQ(Lines()[3], "Loading sound 'bad.wav'...\n");
}

} // namespace
