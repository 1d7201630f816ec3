/*
 * Parses a RIFF/WAVE file from a ContentFile into an AudioResource. Load checks the name's
 * extension, then ReadWAVE checks the RIFF and WAVE identifiers and hands the remaining byte count
 * to WalkChunks. WalkChunks reads each chunk header and passes it through ReadChunk to the format
 * reader, the data reader or a skip. The resource is filled in place as chunks arrive, so fields
 * read before a failure stay set. SetLength derives duration and sample count only after a walk
 * that found a format chunk.
 */
#include "assets/AudioFile.h"

#include "assets/AudioResource.h"
#include "assets/LittleEndianReader.h"
#include "core/Error.h"
#include "core/PathUtils.h"
#include "script/ContentFile.h"
#include "script/ResourceCache.h"
#include "script/ResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <strings.h>

namespace {

// A chunk header is a 4-byte identifier followed by a 4-byte little-endian size.
constexpr std::uint64_t kChunkHeaderSize = 8;
constexpr std::uint32_t kFormatSize = 16;
constexpr std::uint16_t kFormatPcm = 1;

ERROR_CODE Suspicious() { return BaseError(ERROR_FILE, "suspicious data in WAVE file"); }

// Only the first four characters are compared, ignoring case, so "FMT " matches "fmt ".
bool SameId(const char (&id)[5], const char* expected) { return strncasecmp(id, expected, 4) == 0; }

bool ReadId(ContentFile& file, char (&id)[5])
{
    // The terminator makes id a C string; the result reports only whether four bytes were read.
    id[4] = '\0';
    return file.Read(id, 4) == ERROR_NONE;
}

// The 16 bytes every PCM format chunk starts with; the caller skips the rest of the chunk.
ERROR_CODE ReadFormat(ContentFile& file, AudioResource& out)
{
    LittleEndianReader reader(file);
    const std::uint16_t tag = reader.U16();
    // A file too short for the tag fails here before the remaining fields are read.
    if (reader.Failed()) return Suspicious();
    if (tag != kFormatPcm) return BaseError(ERROR_FILE, "not a Microsoft PCM format WAVE file");
    out.channels = reader.U16();
    out.sampleRate = reader.U32();
    out.averageBytesPerSecond = reader.U32();
    out.blockAlignment = reader.U16();
    out.bitsPerSample = reader.U16();
    if (reader.Failed()) return Suspicious();
    const bool channelsOk = out.channels == 1 || out.channels == 2;
    const bool bitsOk = out.bitsPerSample == 8 || out.bitsPerSample == 16;
    // Channels must be 1 or 2, bits 8 or 16, and the rate at most kMaxSampleRate (50000); anything
    // else is suspicious.
    if (!channelsOk || !bitsOk || out.sampleRate > AudioFile::kMaxSampleRate) return Suspicious();
    return ERROR_NONE;
}

ERROR_CODE ReadFormatChunk(ContentFile& file, std::uint32_t size, AudioResource& out)
{
    // A chunk shorter than the 16 fixed bytes is rejected before reading, so the reader never runs
    // into the next chunk.
    if (size < kFormatSize) return Suspicious();
    const ERROR_CODE result = ReadFormat(file, out);
    if (result != ERROR_NONE) return result;
    // Extended formats (18 or 40 bytes) carry more than the reader needs.
    if (size > kFormatSize) file.Skip(size - kFormatSize);
    return ERROR_NONE;
}

ERROR_CODE ReadDataChunk(ContentFile& file, std::uint32_t size, AudioResource& out)
{
    // ReadChunk has already bounded size by the file's remaining bytes, so the allocation cannot
    // exceed the file. A size of 0 gives empty samples without a read.
    std::vector<std::uint8_t> samples(size);
    if (size > 0 && file.Read(samples.data(), size) != ERROR_NONE) return Suspicious();
    // A later data chunk replaces an earlier one's samples and size.
    out.sampleData = std::move(samples);
    out.dataSize = size;
    return ERROR_NONE;
}

// One chunk whose header has been read; the format and data chunks must lie wholly within
// the file, any other chunk is skipped as far as the file goes.
ERROR_CODE ReadChunk(ContentFile& file, const char (&id)[5], std::uint32_t size, AudioResource& out, bool& sawFormat)
{
    const bool isFormat = SameId(id, "fmt ");
    const bool isData = SameId(id, "data");
    // Only format and data sizes are checked against the file; any other chunk's size goes to Skip
    // unchanged.
    if ((isFormat || isData) && size > file.Remaining()) return Suspicious();
    if (isFormat) {
        sawFormat = true;
        return ReadFormatChunk(file, size, out);
    }
    if (isData) return ReadDataChunk(file, size, out);
    file.Skip(size);
    return ERROR_NONE;
}

ERROR_CODE WalkChunks(ContentFile& file, std::int64_t left, AudioResource& out)
{
    bool sawFormat = false;
    // The walk ends when the RIFF size is used up or fewer than 8 bytes remain, so a trailing
    // fragment shorter than a header is ignored.
    while (left > 0 && file.Remaining() >= kChunkHeaderSize) {
        char id[5] = {};
        ReadId(file, id);
        LittleEndianReader reader(file);
        // At least 8 remaining bytes cover both the identifier and this size.
        const std::uint32_t size = reader.U32();
        const ERROR_CODE result = ReadChunk(file, id, size, out, sawFormat);
        if (result != ERROR_NONE) return result;
        // An odd-sized chunk is followed by one pad byte, skipped only if a byte remains, so a
        // file ending right after an odd chunk still reads.
        const std::uint32_t pad = size & 1u;
        if (pad != 0 && file.Remaining() > 0) file.Skip(pad);
        // left is 64-bit, so a size near 4 GiB plus header and pad cannot wrap; it just drives
        // left negative and ends the walk.
        left -= static_cast<std::int64_t>(kChunkHeaderSize + size + pad);
    }
    // Without a format the samples have no size: nothing could be counted or played.
    return sawFormat ? ERROR_NONE : Suspicious();
}

void SetLength(AudioResource& out)
{
    // For example, 88200 bytes at 88200 bytes per second lasts 1.0 s. A zero rate gives 0 instead
    // of dividing by zero.
    out.duration = out.averageBytesPerSecond != 0
                       ? static_cast<float>(out.dataSize) / static_cast<float>(out.averageBytesPerSecond)
                       : 0.0f;
    // The divisor is 1 or 2 because a successful walk passed ReadFormat's bits check. For example,
    // 88200 bytes of 16-bit samples give 44100, counting each channel's sample separately.
    out.sampleCount = out.dataSize / (out.bitsPerSample / 8u);
}

} // namespace

ERROR_CODE AudioFile::Load(AudioResource* out, ContentFile* file, const char* fileName, int createDeviceBuffer)
{
    // A null name is treated as an empty one.
    const char* extension = IsolateExtension(fileName != nullptr ? fileName : "");
    if (!SameResourceName(extension, "WAV"))
        return BaseError(ERROR_FILE, "unrecognized audio file format '.%s'", extension);
    const ERROR_CODE result = ReadWAVE(file, out);
    if (result != ERROR_NONE) return result;
    if (createDeviceBuffer != 0) ResourceManager::CreateAudioResource(out);
    return ERROR_NONE;
}

ERROR_CODE AudioFile::ReadWAVE(ContentFile* file, AudioResource* out)
{
    char riff[5];
    // The first four bytes must spell RIFF, in any case.
    if (!ReadId(*file, riff) || !SameId(riff, "RIFF")) return BaseError(ERROR_FILE, "not a RIFF file");
    LittleEndianReader reader(*file);
    const std::uint32_t riffSize = reader.U32();
    char form[5];
    if (reader.Failed() || !ReadId(*file, form) || !SameId(form, "WAVE")) return BaseError(ERROR_FILE, "not a WAVE file");
    // riffSize includes the 4-byte form identifier, so it is subtracted to leave only the chunks.
    // Widening first means a riffSize under 4 gives a negative count, walks no chunks and fails
    // for lack of a format.
    const ERROR_CODE result = WalkChunks(*file, static_cast<std::int64_t>(riffSize) - 4, *out);
    if (result != ERROR_NONE) return result;
    SetLength(*out);
    return ERROR_NONE;
}
