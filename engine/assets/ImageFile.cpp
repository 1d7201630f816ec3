/*
 * Dispatches picture reads by extension, holds the two process-wide scaling settings that
 * SizeAfterScaling reads, and shrinks pictures with a box filter. ReadFilePixels asks
 * SizeAfterScaling for the target size and, when it is reduced, has Downsample fill it, so
 * SetScaling affects only loads made after it.
 */
#include "assets/ImageFile.h"

#include "assets/Texture.h"
#include "core/Error.h"
#include "core/PathUtils.h"
#include "script/ResourceCache.h"
#include "script/ResourceManager.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace {

// Shared by every scaled load; changed only through SetScaling.
constinit float g_scaleFactor = 1.0f;
constinit unsigned g_maximumSize = 0;

// side x factor truncated toward zero, kept between 1 and side.
std::uint32_t ScaleSide(std::uint32_t side, float factor)
{
    // Examples: side 100 at 0.5 gives 50; side 3 at 0.25 gives 0.75 and so 1; a NaN factor also
    // gives 1.
    const float scaled = static_cast<float>(side) * factor;
    if (!(scaled >= 1.0f)) return 1;
    if (scaled >= static_cast<float>(side)) return side;
    return static_cast<std::uint32_t>(scaled);
}

// The sum of the source pixels around (centreX, centreY) within radius, divided by their
// number, truncated; the window is cut at the source's edges.
void AverageWindow(const std::uint8_t* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                   std::uint64_t centreX, std::uint64_t centreY, std::uint64_t radius, std::uint8_t* out)
{
    // A corner pixel with radius 1 averages only the 2 × 2 pixels that exist, so count is never 0.
    const std::uint64_t left = centreX > radius ? centreX - radius : 0;
    const std::uint64_t right = std::min<std::uint64_t>(centreX + radius, sourceWidth - 1);
    const std::uint64_t bottom = centreY > radius ? centreY - radius : 0;
    const std::uint64_t top = std::min<std::uint64_t>(centreY + radius, sourceHeight - 1);
    std::uint64_t sums[4] = {};
    for (std::uint64_t y = bottom; y <= top; ++y) {
        const std::uint8_t* pixel = source + (y * sourceWidth + left) * 4;
        for (std::uint64_t x = left; x <= right; ++x, pixel += 4) {
            for (int channel = 0; channel < 4; ++channel) sums[channel] += pixel[channel];
        }
    }
    const std::uint64_t count = (right - left + 1) * (top - bottom + 1);
    for (int channel = 0; channel < 4; ++channel) out[channel] = static_cast<std::uint8_t>(sums[channel] / count);
}

} // namespace

ERROR_CODE ImageFile::Load(Texture& texture, ContentFile& file, const char* fileName, int scale, int upload)
{
    // A null name is treated as empty.
    const char* extension = IsolateExtension(fileName != nullptr ? fileName : "");
    ERROR_CODE result = ERROR_NONE;
    if (SameResourceName(extension, "BMP")) result = ReadBMP(texture, file, scale);
    else if (SameResourceName(extension, "TGA")) result = ReadTGA(texture, file, scale);
    else return BaseError(ERROR_FILE, "unrecognized image file format '.%s'", extension);
    if (result != ERROR_NONE) return result;
    // The device copy is built only after a successful read.
    if (upload != 0) ResourceManager::CreateRendererTexture(&texture);
    return ERROR_NONE;
}

void ImageFile::SetScaling(float factor, unsigned maximumSize)
{
    g_scaleFactor = factor;
    g_maximumSize = maximumSize;
}

float ImageFile::ScaleFactor() { return g_scaleFactor; }

unsigned ImageFile::MaximumSize() { return g_maximumSize; }

ImageFile::ScaledSize ImageFile::SizeAfterScaling(std::uint32_t width, std::uint32_t height, int scale)
{
    ScaledSize size{width, height, false};
    if (scale == 0) return size;
    float factor = 1.0f;
    // Factors of 0, of 1 or above, and NaN are ignored, leaving only the maximum to reduce the
    // size.
    if (g_scaleFactor > 0.0f && g_scaleFactor < 1.0f) {
        factor = g_scaleFactor;
        size.reduced = true;
    }
    if (g_maximumSize != 0) {
        const float larger = static_cast<float>(width >= height ? width : height) * factor;
        // The maximum is compared with the truncated longer side. Example: 1024 × 512, factor 0.5,
        // maximum 256: longest 512 gives factor 0.25 and 256 × 128.
        const float longest = static_cast<float>(static_cast<std::uint64_t>(larger));
        if (longest > static_cast<float>(g_maximumSize)) {
            factor *= static_cast<float>(g_maximumSize) / longest;
            size.reduced = true;
        }
    }
    if (!size.reduced) return size;
    size.width = ScaleSide(width, factor);
    size.height = ScaleSide(height, factor);
    return size;
}

void ImageFile::Downsample(Texture& texture, const std::uint8_t* source, std::uint32_t sourceWidth,
                           std::uint32_t sourceHeight)
{
    assert(texture.width >= 1 && texture.width <= sourceWidth && texture.height >= 1 && texture.height <= sourceHeight);
    assert(texture.pixels.size() == static_cast<std::size_t>(texture.width) * texture.height * 4);
    // The factor comes from the widths alone and serves both axes; 1000 to 256 gives 3.
    const std::uint64_t factor = sourceWidth / texture.width;
    for (std::uint32_t y = 0; y < texture.height; ++y) {
        // A picture thinner than the factor would put the centre past its last row.
        const std::uint64_t centreY = std::min<std::uint64_t>(y * factor, sourceHeight - 1);
        std::uint8_t* out = &texture.pixels[static_cast<std::size_t>(y) * texture.width * 4];
        for (std::uint32_t x = 0; x < texture.width; ++x, out += 4) {
            const std::uint64_t centreX = std::min<std::uint64_t>(x * factor, sourceWidth - 1);
            // Radius f − 1: for 1024 × 512 to 256 × 128, f = 4 and pixel (1, 1) averages x and y 1
            // to 7, 49 pixels.
            AverageWindow(source, sourceWidth, sourceHeight, centreX, centreY, factor - 1, out);
        }
    }
}
