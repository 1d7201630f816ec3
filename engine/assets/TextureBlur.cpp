/*
 * Blurs the picture in place with BlurPicture over the bands BlurBands chooses, after refusing
 * levels above kLargestBlurLevel; levels of zero or below change nothing.
 */
#include "assets/PictureBlur.h"
#include "assets/Texture.h"
#include "core/Error.h"

#include <cassert>

ERROR_CODE Texture::Blur(int level)
{
    if (level > kLargestBlurLevel) return BaseError(ERROR_INVALID_ARGUMENT, "blur level %d (at most %d)", level, kLargestBlurLevel);
    if (level <= 0) return ERROR_NONE;
    assert(pixels.size() >= static_cast<std::size_t>(width) * height * 4);
    BlurPicture(pixels.data(), width, height, level, BlurBands(width, height));
    return ERROR_NONE;
}
