// TerrainObject::CreateLightmap: reads a heightmap picture, lights it with the environment's
// ambient colour and infinite lights, blurs it and writes it as a 24-bit BMP.

#include "terrain/TerrainObject.h"

#include "assets/ImageFile.h"
#include "assets/PictureBlur.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "core/FileHandle.h"
#include "core/Log.h"
#include "platform/AvailableMemory.h"
#include "render/Environment.h"
#include "script/ContentFile.h"
#include "script/EngineServices.h"
#include "script/ResourceManager.h"
#include "terrain/LightmapGenerator.h"

#include <sys/stat.h>

#include <string>
#include <utility>

namespace {

// No environment: opaque black and no lights.
LightmapLighting LightingOf(const Environment* environment)
{
    LightmapLighting lighting;
    if (environment == nullptr) return lighting;
    lighting.base = environment->AmbientLight();
    for (int i = 0; i < environment->LightCount(); ++i) {
        const InfiniteLightSource* light = environment->Light(i);
        lighting.lights.push_back({light->Direction(), light->Color()});
    }
    return lighting;
}

// Whether both names lead to one existing file, each read as the files are opened (a
// backslash as '/').
bool SameFile(const char* first, const char* second)
{
    struct stat a {};
    struct stat b {};
    if (stat(NativePath(first).c_str(), &a) != 0 || stat(NativePath(second).c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Refuses, before anything is read, a heightmap whose lighting would not fit in memory: the
// kernel would end the process part way instead. A picture file holds at least three bytes a
// pixel, which bounds the pixels by the file's size.
ERROR_CODE CheckMemoryFor(const ContentFile& file, const char* heightmap, const Environment* environment)
{
    const std::uint64_t available = AvailableMemoryBytes();
    if (available == 0) return ERROR_NONE;
    const std::size_t lights = environment == nullptr ? 0 : static_cast<std::size_t>(environment->LightCount());
    const std::uint64_t needed = LightmapPeakBytes(file.Remaining() / 3, lights);
    if (needed <= available) return ERROR_NONE;
    constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
    return BaseError(ERROR_OUT_OF_MEMORY, "heightmap '%s' is too large to light here: it needs about %llu MB and %llu MB are available",
                     heightmap, static_cast<unsigned long long>(needed / kMegabyte), static_cast<unsigned long long>(available / kMegabyte));
}

void ReportProgress(float fraction)
{
    const EngineServices* engine = EngineServices::Instance();
    if (engine != nullptr) engine->ReportProgress(fraction);
}

} // namespace

ERROR_CODE TerrainObject::CreateLightmap(const char* heightmap, const char* output, int blurLevel, Environment* environment)
{
    if (heightmap == nullptr) heightmap = "";
    if (output == nullptr) output = "";
    Vek::Log::Message(Vek::LOG_LOW, "creating shadowmap from heightmap '%s'...\n", heightmap);
    if (blurLevel > kLargestBlurLevel)
        return BaseError(ERROR_INVALID_ARGUMENT, "blur level %d for '%s' (at most %d)", blurLevel, output, kLargestBlurLevel);

    Texture heights;
    std::string heightmapPath;
    {
        ContentFile file;
        const ERROR_CODE opened = ResourceManager::OpenContentFile(file, heightmap, ContentFile::MODE_READ, nullptr);
        if (opened != ERROR_NONE) return opened;
        const ERROR_CODE fits = CheckMemoryFor(file, heightmap, environment);
        if (fits != ERROR_NONE) return fits;
        const ERROR_CODE read = ImageFile::Load(heights, file, heightmap, 0, 0);
        if (read != ERROR_NONE) return read;
        heightmapPath = file.Path();
    }
    // The heightmap may have opened inside the content directory; the output is written as named.
    if (SameFile(heightmapPath.c_str(), output))
        return BaseError(ERROR_INVALID_ARGUMENT, "'%s' is the heightmap itself; it is not overwritten by its lightmap", output);

    LightmapRequest request;
    request.pixels = heights.pixels.data();
    request.width = heights.width;
    request.height = heights.height;
    request.lighting = LightingOf(environment);
    request.progress = ReportProgress;
    Texture lightmap;
    lightmap.width = heights.width;
    lightmap.height = heights.height;
    // The lightmap takes over the heightmap's pixels once their heights are read.
    lightmap.pixels = GenerateLightmap(request, std::move(heights.pixels));

    if (blurLevel > 0) {
        const ERROR_CODE blurred = lightmap.Blur(blurLevel);
        if (blurred != ERROR_NONE) return blurred;
    }
    Vek::Log::Message(Vek::LOG_LOW, "\tsaving bitmap '%s'...\n", output);
    return ImageFile::WriteBMP(lightmap, output);
}
