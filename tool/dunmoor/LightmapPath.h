#pragma once

#include <cstddef>
#include <string>

// The longest path the form keeps (its path buffers hold 260 bytes).
constexpr std::size_t MAX_FORM_PATH_LENGTH = 259;

// Where the lightmap of a heightmap goes: the heightmap's directory, its base name (cut at
// the first '.') and "_lightmap.bmp", cut to MAX_FORM_PATH_LENGTH characters. A heightmap
// named without any directory gets a lightmap named without one, beside it.
std::string LightmapPathFor(const std::string& heightmapPath);
