#pragma once

#include "core/ErrorCode.h"
#include "script/ResourceHeader.h"

#include <cstdint>
#include <vector>

class ContentFile;

// A picture of width x height pixels, four bytes each, row 0 first, that is also the
// texture resource materials bind. The renderer backend keeps its own device copy.
class Texture : public ResourceHeader {
public:
    static constexpr std::uint32_t CLAMPUV = 0x01;
    static constexpr std::uint32_t FILTERS = 0x02;

    // Stores the flag; without mipmaps the texture is neither clamped nor filtered.
    void SetMipmaps(std::uint32_t flag)
    {
        mipmaps = flag;
        if (flag == 0) propertyFlags &= ~(CLAMPUV | FILTERS);
    }
    ERROR_CODE Blur(int level);  // binomial blur of that order in place; 0 or less: none; above 31: ERROR_INVALID_ARGUMENT

    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t propertyFlags = FILTERS;
    void* deviceTexture = nullptr;
    std::uint32_t mipmaps = 1;
};

// Reads the picture file open in file into texture, reduced by the texture scaling settings
// when scale is set.
ERROR_CODE ReadTextureFile(Texture& texture, ContentFile& file, int scale);
