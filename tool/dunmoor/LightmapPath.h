#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The longest path the form keeps (its path buffers hold 260 bytes).
constexpr std::size_t MAX_FORM_PATH_LENGTH = 259;

// The longest path the scripts receive whole: the engine's host variables keep 127
// characters of a text and cut the rest.
constexpr std::size_t MAX_SCRIPT_PATH_LENGTH = 127;

// Where the lightmap of a heightmap goes: the heightmap's directory, its file name (the
// text after the last separator, at most 63 characters, cut at its first '.') and
// "_lightmap.bmp". A heightmap named without any directory gets a lightmap named without
// one, beside it. Nothing is cut from the directory.
std::string LightmapPathFor(const std::string& heightmapPath);

// Why the scripts cannot be given path whole ("the <what> path '...' is longer than ..."),
// or nothing when it fits.
std::optional<std::string> TooLongForScripts(const std::string& what, const std::string& path);
