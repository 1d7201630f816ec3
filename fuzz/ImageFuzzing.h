#pragma once

// What the picture fuzzers share: arbitrary bytes are read as a picture file of one format,
// with and without scaling, and every result must be whole. A picture that loads is written
// as a BMP and read back, which must give it again with red and blue exchanged and its rows
// reversed.
#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "script/ContentFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace image_fuzzing {

inline void Require(bool condition)
{
    if (!condition) std::abort();
}

inline std::string ScratchPath(const char* extension)
{
    return "/tmp/vek_image_fuzzer_" + std::to_string(::getpid()) + "." + extension;
}

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr);
    Require(size == 0 || std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
}

inline void RequireWhole(const Texture& texture)
{
    Require(texture.width >= 1 && texture.height >= 1);
    Require(texture.pixels.size() == static_cast<std::size_t>(texture.width) * texture.height * 4);
}

inline ERROR_CODE LoadFile(const std::string& path, Texture& texture, int scale)
{
    ContentFile file;
    Require(file.Open(path.c_str(), ContentFile::MODE_READ) == ERROR_NONE);
    return ImageFile::Load(texture, file, path.c_str(), scale, 0);
}

inline void RequireRoundTrip(const Texture& texture)
{
    const std::string path = ScratchPath("written.bmp");
    Require(ImageFile::WriteBMP(texture, path.c_str()) == ERROR_NONE);
    Texture back;
    Require(LoadFile(path, back, 0) == ERROR_NONE);
    Require(back.width == texture.width && back.height == texture.height);
    for (std::uint32_t row = 0; row < texture.height; ++row) {
        for (std::uint32_t x = 0; x < texture.width; ++x) {
            const std::uint8_t* original = &texture.pixels[(static_cast<std::size_t>(texture.height - 1 - row) * texture.width + x) * 4];
            const std::uint8_t* read = &back.pixels[(static_cast<std::size_t>(row) * texture.width + x) * 4];
            Require(read[0] == original[2] && read[1] == original[1] && read[2] == original[0]);
        }
    }
    std::remove(path.c_str());
}

// Reads data as a file with the given extension, unscaled and then scaled by settings the
// first byte picks.
inline void FuzzPicture(const char* extension, const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchPath(extension);
    WriteBytes(path, data, size);
    Texture texture;
    if (LoadFile(path, texture, 0) == ERROR_NONE) {
        RequireWhole(texture);
        RequireRoundTrip(texture);
    } else {
        Require(texture.pixels.empty() && texture.width == 0 && texture.height == 0);
    }
    const unsigned pick = size > 0 ? data[0] : 0;
    ImageFile::SetScaling((pick & 1) != 0 ? 0.5f : 1.0f, pick >> 3);
    Texture scaled;
    if (LoadFile(path, scaled, 1) == ERROR_NONE) RequireWhole(scaled);
    ImageFile::SetScaling(1.0f, 0);
    std::remove(path.c_str());
}

} // namespace image_fuzzing
