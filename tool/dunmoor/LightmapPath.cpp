#include "LightmapPath.h"

#include "PathHelpers.h"

namespace {

// IsolateDirectory looks at no more than this many characters of a path.
constexpr std::size_t DIRECTORY_SCAN_LENGTH = 255;

}  // namespace

std::string LightmapPathFor(const std::string& heightmapPath)
{
    const std::string directory = IsolateDirectory(heightmapPath.c_str());
    const std::string baseName = IsolateFilename(heightmapPath.c_str(), 0);
    const bool hasDirectory = ContainsPathSeparator(heightmapPath.substr(0, DIRECTORY_SCAN_LENGTH).c_str());

    std::string lightmapPath = hasDirectory ? directory + "/" : std::string();
    lightmapPath += baseName + "_lightmap.bmp";
    if (lightmapPath.size() > MAX_FORM_PATH_LENGTH) lightmapPath.resize(MAX_FORM_PATH_LENGTH);
    return lightmapPath;
}
