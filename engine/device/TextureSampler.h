#pragma once

#include "device/DeviceState.h"
#include "device/SoftwareTexture.h"

// Sampling of one stage's texture. Texel i of a level w texels wide has its centre at
// (i + 0.5) / w. Coordinates that are NaN or infinite count as 0; Wrap keeps u - floor(u),
// Clamp clamps to [0, 1].
//  - Point: texel floor(u * w) (the last texel for u = 1 under Clamp, the first under Wrap).
//  - Linear: the four texels around u * w - 0.5, weighted bilinearly (edges wrap or clamp).
//  - Level of detail: lambda = log2(rho), rho the larger screen-space length of the
//    coordinate derivatives in level-0 texels along x and along y. lambda <= 0 magnifies
//    (MagFilter, level 0); otherwise MinFilter with MipFilter None: level 0, Point: level
//    floor(lambda + 0.5), Linear: levels floor(lambda) and the next blended by the fraction,
//    all limited to the last level. Filter None acts as Point.
// Colours are channel bytes / 255, in the order red, green, blue, alpha.
struct StageSampler {
    TextureAddress addressU = TextureAddress::Wrap;
    TextureAddress addressV = TextureAddress::Wrap;
    TextureFilter magFilter = TextureFilter::Point;
    TextureFilter minFilter = TextureFilter::Point;
    TextureFilter mipFilter = TextureFilter::None;

    static StageSampler FromState(const DeviceState& state, std::uint32_t stage);
    // gradient: du/dx, dv/dx, du/dy, dv/dy.
    void Sample(const TextureImage& image, float u, float v, const float gradient[4], float rgba[4]) const;

private:
    void SampleLevel(const TextureLevel& level, TextureFilter filter, double u, double v, float rgba[4]) const;
};
