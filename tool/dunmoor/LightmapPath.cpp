/*
 * Derives the lightmap's path from the heightmap's and checks a path against the length the
 * engine's scripts take.
 */
#include "LightmapPath.h"

#include "PathHelpers.h"

std::string LightmapPathFor(const std::string& heightmapPath)
{
    const std::size_t lastSeparator = heightmapPath.find_last_of("/\\");
    // Keeps the directory and rejoins it with '/': "maps\hill.raw" gives "maps/" and then
    // "maps/hill_lightmap.bmp"; a bare "hill.raw" gives no directory.
    std::string lightmapPath = lastSeparator != std::string::npos ? heightmapPath.substr(0, lastSeparator) + "/" : std::string();
    lightmapPath += IsolateFilename(heightmapPath.c_str(), 0);
    return lightmapPath + "_lightmap.bmp";
}

std::optional<std::string> TooLongForScripts(const std::string& what, const std::string& path)
{
    // A path of exactly MAX_SCRIPT_PATH_LENGTH characters still fits.
    if (path.size() <= MAX_SCRIPT_PATH_LENGTH) return std::nullopt;
    return "the " + what + " path '" + path + "' is longer than the " + std::to_string(MAX_SCRIPT_PATH_LENGTH) +
           " characters the engine takes; choose a shorter path";
}
