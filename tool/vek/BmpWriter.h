#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels, rows top first, each pixel 0x00RRGGBB, as an uncompressed
// 24-bit BMP file. Returns false when the file cannot be written.
bool WriteBmp24(const std::string& path, std::uint32_t width, std::uint32_t height,
                const std::vector<std::uint32_t>& pixels);
