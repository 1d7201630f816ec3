#pragma once

// RIFF/WAVE files built byte by byte for the tests, the fuzz seeds and the sample sound: a
// 441 Hz sine tone in any PCM layout, and the chunks around it, each of which a test may
// bend (declared sizes, odd chunks, chunk orders, cut files).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace wave_fixture {

constexpr double kToneHz = 441.0;

inline std::string U16(std::uint32_t value)
{
    return std::string{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
}

inline std::string U32(std::uint32_t value) { return U16(value & 0xffff) + U16(value >> 16); }

struct Format {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;

    std::uint32_t BlockAlignment() const { return channels * (bits / 8u); }
    std::uint32_t BytesPerSecond() const { return rate * BlockAlignment(); }
};

// A chunk with its header; declaredSize replaces the body's length in the header, and a body
// of odd length gets its pad byte unless pad is false.
inline std::string Chunk(const std::string& id, const std::string& body, std::int64_t declaredSize = -1, bool pad = true)
{
    const std::uint32_t size = declaredSize >= 0 ? static_cast<std::uint32_t>(declaredSize) : static_cast<std::uint32_t>(body.size());
    std::string chunk = id + U32(size) + body;
    if (pad && body.size() % 2 == 1) chunk += '\0';
    return chunk;
}

// The format chunk's body: the 16 PCM bytes, then an extension of extra bytes (at least 2:
// its size, then that many bytes of 0xAB). bytesPerSecond replaces the true byte rate when
// not negative.
inline std::string FormatBody(const Format& format, std::size_t extra = 0, std::int64_t bytesPerSecond = -1)
{
    const std::uint32_t rate = bytesPerSecond >= 0 ? static_cast<std::uint32_t>(bytesPerSecond) : format.BytesPerSecond();
    std::string body = U16(format.tag) + U16(format.channels) + U32(format.rate) + U32(rate) +
                       U16(format.BlockAlignment()) + U16(format.bits);
    if (extra >= 2) body += U16(static_cast<std::uint32_t>(extra - 2)) + std::string(extra - 2, '\xAB');
    return body;
}

// frames of the tone at half of full scale, the same in every channel (scaled by each
// channel's gain: left first).
inline std::string Tone(const Format& format, std::uint32_t frames, double leftGain = 1.0, double rightGain = 1.0)
{
    constexpr double kPi = 3.14159265358979323846;
    std::string samples;
    samples.reserve(static_cast<std::size_t>(frames) * format.BlockAlignment());
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double value = 0.5 * std::sin(2.0 * kPi * kToneHz * frame / format.rate);
        for (std::uint16_t channel = 0; channel < format.channels; ++channel) {
            const double level = value * (channel == 0 ? leftGain : rightGain);
            if (format.bits == 8) samples += static_cast<char>(static_cast<std::uint8_t>(std::lround(128.0 + 127.0 * level)));
            else samples += U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32767.0 * level))));
        }
    }
    return samples;
}

// "RIFF", its size (declared, or the true one), "WAVE" and the chunks.
inline std::string Riff(const std::string& chunks, std::int64_t declaredSize = -1, const std::string& form = "WAVE")
{
    const std::uint32_t size = declaredSize >= 0 ? static_cast<std::uint32_t>(declaredSize) : static_cast<std::uint32_t>(chunks.size() + 4);
    return "RIFF" + U32(size) + form + chunks;
}

// A plain file: the format chunk, then the data chunk with frames of the tone.
inline std::string ToneFile(const Format& format, std::uint32_t frames)
{
    return Riff(Chunk("fmt ", FormatBody(format)) + Chunk("data", Tone(format, frames)));
}

} // namespace wave_fixture
