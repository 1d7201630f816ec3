#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The star database: the five bytes "vek*\0", a little-endian 32-bit star count of at most
// kMaxStars, then 16 bytes per star: right ascension and declination (float radians, within
// +-2 pi), the spectral class letter, three reserved bytes and the visual magnitude (float,
// at most 8).
namespace StarDatabase {

constexpr std::uint32_t kMaxStars = 16000;  // 4 vertices each stay within 16-bit indices
constexpr std::size_t kHeaderSize = 9;
constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kMaxFileSize = kHeaderSize + kRecordSize * kMaxStars;
constexpr float kFaintestMagnitude = 8.0f;
constexpr char kMagic[5] = {'v', 'e', 'k', '*', '\0'};

struct Star {
    float rightAscension = 0.0f;  // radians
    float declination = 0.0f;     // radians
    char spectralClass = 'G';
    float magnitude = 0.0f;
};

enum class Status : int {
    VALID,      // every record read
    BAD_RECORD, // reading stopped at a record cut short or out of range; the stars before it
                // are kept
    INVALID,    // no magic, or the count cut short
    TOO_MANY,   // a count above kMaxStars; no record read
};

// Reads a whole database held in memory. stars receives the good records in file order, up
// to the first bad one (out of range, not finite, or cut short by the end of the data).
Status Parse(const std::uint8_t* data, std::size_t size, std::vector<Star>& stars);

// The bytes of a database holding stars (at most kMaxStars of them are written).
std::vector<std::uint8_t> Write(const std::vector<Star>& stars);

// Whether a star can be stored: finite fields, both angles within +-2 pi, magnitude at most 8.
bool IsValid(const Star& star);

} // namespace StarDatabase
