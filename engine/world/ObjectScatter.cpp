#include "world/ObjectScatter.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Random.h"
#include "core/VekEngine.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <algorithm>
#include <cstdint>

namespace {

// 1/255 and 1/32767 as the single-precision constants the scatter has always used.
constexpr float kDensityScale = 0.003921569f;
constexpr float kRandomScale = 3.0518509e-05f;

// Non-zero while a placement script runs.
int g_scattering = 0;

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
    const std::uint64_t index =
        std::uint64_t{size} * static_cast<std::uint64_t>(cell) / static_cast<std::uint64_t>(count);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, size - 1));
}

float Density(const Texture& picture, int i, int j, int count)
{
    const std::size_t pixel =
        std::size_t{PixelIndex(picture.height, j, count)} * picture.width + PixelIndex(picture.width, i, count);
    return static_cast<float>(picture.pixels[pixel * 4]) * kDensityScale;
}

void Place(const char* scriptFile, const VECTOR3& position)
{
    VekEngine* engine = VekEngine::Instance();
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
    if (ReadPicture(pictureFile, picture) != ERROR_NONE) return ERROR_NONE;
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() < std::size_t{picture.width} * picture.height * 4)
        return ERROR_NONE;

    ScatterGuard guard;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const float density = Density(picture, i, j, count);
            if (static_cast<float>(Random::Next()) * kRandomScale >= density) continue;
            const float jitterX = static_cast<float>(Random::Next()) * kRandomScale;
            const float jitterZ = static_cast<float>(Random::Next()) * kRandomScale;
            Place(scriptFile, layout.Position(i, j, count, jitterX, jitterZ));
        }
    }
    return ERROR_NONE;
}
