#pragma once

// Builds small BMP and TGA files byte by byte, so that each test shows the exact bytes it
// feeds the readers. Pixel (x, r) of file row r has the colour bytes FileColour(x, r).
#include <array>
#include <cstdlib>
#include <cstdint>
#include <string>

namespace picture_bytes {

// Blue, green, red as stored in the file: distinct for every pixel of a small picture.
inline std::array<std::uint8_t, 3> FileColour(int x, int fileRow)
{
    return {static_cast<std::uint8_t>(10 * x + fileRow), static_cast<std::uint8_t>(100 + fileRow),
            static_cast<std::uint8_t>(200 + x)};
}

inline void PutLittleEndian(std::string& out, std::uint64_t value, int size)
{
    for (int index = 0; index < size; ++index) out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
}

struct Bmp {
    std::int32_t width = 3;
    std::int32_t height = 2;  // negative: top row first
    std::string magic = "BM";
    std::uint16_t reserved1 = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t importantColours = 0;
    std::uint32_t infoHeaderSize = 40;
    // Bytes of a larger information header after the classic 40; the data offset counts
    // them.
    std::uint32_t extraHeaderBytes = 0;

    std::string Bytes() const
    {
        const std::uint32_t dataOffset = 54 + extraHeaderBytes;
        const auto absHeight = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(height)));
        const std::uint32_t rowLength = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
        std::string out = magic;
        PutLittleEndian(out, dataOffset + rowLength * absHeight, 4);
        PutLittleEndian(out, reserved1, 2);
        PutLittleEndian(out, 0, 2);
        PutLittleEndian(out, dataOffset, 4);
        PutLittleEndian(out, infoHeaderSize, 4);
        PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
        PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);
        PutLittleEndian(out, planes, 2);
        PutLittleEndian(out, bitsPerPixel, 2);
        PutLittleEndian(out, compression, 4);
        PutLittleEndian(out, rowLength * absHeight, 4);
        PutLittleEndian(out, 2834, 4);
        PutLittleEndian(out, 2834, 4);
        PutLittleEndian(out, 0, 4);
        PutLittleEndian(out, importantColours, 4);
        // A shifted read would take these for pixels.
        out.append(extraHeaderBytes, '\x7F');
        for (std::uint32_t row = 0; row < absHeight && width > 0 && width < 1000; ++row) {
            std::string line;
            for (int x = 0; x < width; ++x) {
                for (std::uint8_t byte : FileColour(x, static_cast<int>(row))) line.push_back(static_cast<char>(byte));
            }
            line.resize(rowLength, '\0');
            out += line;
        }
        return out;
    }
};

struct Tga {
    std::uint8_t idLength = 0;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 2;
    std::uint16_t colourMapLength = 0;
    std::uint8_t colourMapEntryBits = 0;
    std::uint16_t width = 3;
    std::uint16_t height = 2;
    std::uint8_t pixelDepth = 24;
    std::uint8_t descriptor = 0;  // 0x20: top row first

    std::string Bytes() const
    {
        std::string out;
        PutLittleEndian(out, idLength, 1);
        PutLittleEndian(out, colourMapType, 1);
        PutLittleEndian(out, imageType, 1);
        PutLittleEndian(out, 0, 2);
        PutLittleEndian(out, colourMapLength, 2);
        PutLittleEndian(out, colourMapEntryBits, 1);
        PutLittleEndian(out, 0, 2);
        PutLittleEndian(out, 0, 2);
        PutLittleEndian(out, width, 2);
        PutLittleEndian(out, height, 2);
        PutLittleEndian(out, pixelDepth, 1);
        PutLittleEndian(out, descriptor, 1);
        out.append(idLength, 'I');
        if (colourMapType != 0) out.append(colourMapLength * ((colourMapEntryBits + 7u) / 8u), 'C');
        const int bytesPerPixel = pixelDepth / 8;
        for (int row = 0; row < height && width < 1000; ++row) {
            for (int x = 0; x < width; ++x) {
                for (std::uint8_t byte : FileColour(x, row)) out.push_back(static_cast<char>(byte));
                // A fourth byte that no mean of the colour bytes gives.
                for (int extra = 3; extra < bytesPerPixel; ++extra) out.push_back(static_cast<char>(0xA0 + x));
            }
        }
        return out;
    }
};

} // namespace picture_bytes
