/*
 * Writes a pixel array as an uncompressed 24-bit BMP. PutU16 and PutU32 build the 14-byte file
 * header and 40-byte info header little-endian, then the rows follow bottom row first, each padded
 * to a multiple of four bytes. The whole file is built in memory and written with one fwrite.
 */
#include "BmpWriter.h"

#include <cstdio>
#include <memory>

namespace {

constexpr std::uint32_t kHeaderSize = 14 + 40;

void PutU16(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

} // namespace

bool WriteBmp24(const std::string& path, std::uint32_t width, std::uint32_t height,
                const std::vector<std::uint32_t>& pixels)
{
    // A size mismatch returns false before the file is opened, so nothing is created.
    if (pixels.size() != static_cast<std::size_t>(width) * height) return false;
    // Rounds up to four bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16.
    const std::uint32_t rowSize = (width * 3 + 3) & ~3u;
    const std::uint32_t imageSize = rowSize * height;
    std::vector<unsigned char> out;
    out.reserve(kHeaderSize + imageSize);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, kHeaderSize + imageSize);
    PutU32(out, 0);
    PutU32(out, kHeaderSize);
    PutU32(out, 40);
    PutU32(out, width);
    PutU32(out, height);  // positive: rows bottom first
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);
    PutU32(out, imageSize);
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // Counts row from height - 1 down to 0; height 0 skips the loop without wrapping.
    for (std::uint32_t row = height; row-- > 0;) {
        const std::size_t start = out.size();
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(row) * width + x];
            // The lowest byte is written first, as blue, then green, then red; the top byte is
            // dropped.
            out.push_back(static_cast<unsigned char>(pixel & 0xFF));
            out.push_back(static_cast<unsigned char>((pixel >> 8) & 0xFF));
            out.push_back(static_cast<unsigned char>((pixel >> 16) & 0xFF));
        }
        out.resize(start + rowSize, 0);
    }
    // The file is closed on every return; success needs the full write and a successful flush.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    return std::fwrite(out.data(), 1, out.size(), file.get()) == out.size() && std::fflush(file.get()) == 0;
}
