/*
 * Parse checks the magic and count in the header, then decodes fixed 16-byte little-endian records
 * one at a time, stopping at the first record that is cut short or fails IsValid. Write emits the
 * same layout, capped at kMaxStars. The byte helpers build and split 32-bit words in little-endian
 * order whatever the host's byte order, and floats travel as their bit patterns through memcpy.
 */
#include "assets/StarDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace StarDatabase {

namespace {

constexpr float kTwoPi = 6.2831855f;

std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    // Byte 0 is the least significant, so the bytes 1, 0, 0, 0 read as 1.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

float ReadFloat(const std::uint8_t* bytes)
{
    const std::uint32_t bits = ReadU32(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendFloat(std::vector<std::uint8_t>& out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendU32(out, bits);
}

// The range is inclusive, and NaN fails both comparisons, so a NaN angle is rejected.
bool WithinTurn(float angle) { return angle >= -kTwoPi && angle <= kTwoPi; }

} // namespace

bool IsValid(const Star& star)
{
    // Comparisons written so that NaN fails each of them.
    return star.magnitude <= kFaintestMagnitude && std::isfinite(star.magnitude) && WithinTurn(star.declination) &&
           WithinTurn(star.rightAscension);
}

Status Parse(const std::uint8_t* data, std::size_t size, std::vector<Star>& stars)
{
    stars.clear();
    // The size check comes before memcmp and the count read, because the 5 magic bytes and the 4
    // count bytes fill the 9-byte header.
    if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0) return Status::INVALID;
    const std::uint32_t count = ReadU32(data + sizeof kMagic);
    // The count is checked before reserve, so a huge count in a short file cannot force a large
    // allocation.
    if (count > kMaxStars) return Status::TOO_MANY;
    stars.reserve(count);
    const std::uint8_t* record = data + kHeaderSize;
    // left is checked before each record is read, so the decrement in the loop header only runs
    // after a full 16 bytes were available and cannot wrap.
    std::size_t left = size - kHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i, record += kRecordSize, left -= kRecordSize) {
        if (left < kRecordSize) return Status::BAD_RECORD;
        Star star;
        star.rightAscension = ReadFloat(record);
        star.declination = ReadFloat(record + 4);
        // Bytes 9 to 11 are reserved and skipped, so the magnitude sits at offset 12.
        star.spectralClass = static_cast<char>(record[8]);
        star.magnitude = ReadFloat(record + 12);
        // The stars already pushed stay in the vector, and every record after the bad one is
        // dropped.
        if (!IsValid(star)) return Status::BAD_RECORD;
        stars.push_back(star);
    }
    return Status::VALID;
}

std::vector<std::uint8_t> Write(const std::vector<Star>& stars)
{
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(stars.size(), kMaxStars));
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    AppendU32(out, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Star& star = stars[i];
        AppendFloat(out, star.rightAscension);
        AppendFloat(out, star.declination);
        out.push_back(static_cast<std::uint8_t>(star.spectralClass));
        // These three zero bytes keep each record at kRecordSize, matching the offsets Parse
        // reads.
        out.insert(out.end(), 3, 0);
        AppendFloat(out, star.magnitude);
    }
    return out;
}

} // namespace StarDatabase
