/*
 * Walks a count-by-count grid and reads each cell's density from byte 0 of one picture pixel. For
 * each cell whose random draw passes, it draws two jitters, asks the caller's layout for a
 * position and runs the placement script with that position in host variable 0. The picture is
 * read into a Texture through the resource manager. A picture that fails to load, or holds fewer
 * bytes than its size needs, returns success without placing anything. A file-scope counter is
 * raised by a guard for the whole loop, so a nested call from a placement script fails before any
 * picture is read.
 */
#include "world/ObjectScatter.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Random.h"
#include "script/ContentFile.h"
#include "script/EngineServices.h"
#include "script/ResourceManager.h"

#include <algorithm>
#include <cstdint>

namespace {

// 1/255 and 1/32767 as the single-precision constants the scatter has always used.
constexpr float kDensityScale = 0.003921569f;
constexpr float kRandomScale = 3.0518509e-05f;
constexpr std::uint8_t kWhite = 255;

// Non-zero while a placement script runs.
int g_scattering = 0;

// Raises g_scattering for its lifetime, so the counter drops again on every way out of the loop,
// including an exception unwinding from a script run.
class ScatterGuard {
public:
    ScatterGuard() { ++g_scattering; }
    ~ScatterGuard() { --g_scattering; }
    ScatterGuard(const ScatterGuard&) = delete;
    ScatterGuard& operator=(const ScatterGuard&) = delete;
};

ERROR_CODE ReadPicture(const char* pictureFile, Texture& picture)
{
    ContentFile file;
    const ERROR_CODE opened = ResourceManager::OpenContentFile(file, pictureFile, ContentFile::MODE_READ, nullptr);
    if (opened != ERROR_NONE) return opened;
    return ImageFile::Load(picture, file, pictureFile, 0, 0);
}

// size x cell / count in 64 bits, kept inside the picture.
std::uint32_t PixelIndex(std::uint32_t size, int cell, int count)
{
    // Worked: size 100, cell 3 and count 7 give 300 / 7 = 42. The 64-bit product cannot overflow,
    // and the clamp keeps the index below size even if cell reached count.
    const std::uint64_t index =
        std::uint64_t{size} * static_cast<std::uint64_t>(cell) / static_cast<std::uint64_t>(count);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, size - 1));
}

std::uint8_t DensityByte(const Texture& picture, int i, int j, int count)
{
    // Row-major index with 4 bytes per pixel. ScatterObjects has checked that pixels holds width x
    // height x 4 bytes, so this read stays inside the buffer.
    const std::size_t pixel =
        std::size_t{PixelIndex(picture.height, j, count)} * picture.width + PixelIndex(picture.width, i, count);
    return picture.pixels[pixel * 4];
}

// Draws r in 0 .. 1 and places when r < density. White always places: the largest draw
// scales to 1.0 exactly, as 255 does.
bool DrawPlaces(std::uint8_t density)
{
    const float draw = static_cast<float>(Random::Next()) * kRandomScale;
    return density == kWhite || draw < static_cast<float>(density) * kDensityScale;
}

void Place(const char* scriptFile, const VECTOR3& position)
{
    EngineServices* engine = EngineServices::Instance();
    if (engine == nullptr) return;
    engine->SetVariableVector3(0, position);
    engine->RunScript(scriptFile);
}

} // namespace

ERROR_CODE ScatterObjects(const char* command, const char* scriptFile, const char* pictureFile, int count,
                          const ScatterLayout& layout)
{
    if (count < 1 || count > SCATTER_MAX_COUNT)
        return BaseError(ERROR_INVALID_ARGUMENT, "%s: grid count %d is not within 1 to %d", command, count,
                         SCATTER_MAX_COUNT);
    if (g_scattering != 0)
        return BaseError(ERROR_FAILED, "%s: a placement script cannot scatter objects itself", command);
    Texture picture;
    // A read failure returns ERROR_NONE: a missing picture means nothing is scattered, not that
    // the command failed.
    if (ReadPicture(pictureFile, picture) != ERROR_NONE) return ERROR_NONE;
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() < std::size_t{picture.width} * picture.height * 4)
        return ERROR_NONE;

    ScatterGuard guard;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            // The density draw comes before the jitter draws, so a placed cell uses three random
            // numbers and a skipped cell one. Changing the order changes every scatter from the
            // same generator state.
            if (!DrawPlaces(DensityByte(picture, i, j, count))) continue;
            const float jitterX = static_cast<float>(Random::Next()) * kRandomScale;
            const float jitterZ = static_cast<float>(Random::Next()) * kRandomScale;
            Place(scriptFile, layout.Position(i, j, count, jitterX, jitterZ));
        }
    }
    return ERROR_NONE;
}
