/*
 * Sizes the target's buffers and turns depth values into the integers they are stored as.
 */
#include "device/RenderTarget.h"

#include <cmath>

void RenderTarget::Allocate(std::uint32_t targetWidth, std::uint32_t targetHeight, DeviceFormat depthFormat)
{
    width = targetWidth;
    height = targetHeight;
    depthBits = DepthBitsOf(depthFormat);
    stencilBits = StencilBitsOf(depthFormat);
    const std::size_t pixels = std::size_t{width} * height;
    color.assign(pixels, 0xFF000000u);
    // Runs after depthBits is set, so depth starts at the far value.
    depth.assign(depthBits > 0 ? pixels : 0, QuantiseDepth(1.0));
    stencil.assign(depthBits > 0 ? pixels : 0, 0);
}

std::uint32_t RenderTarget::QuantiseDepth(double z) const
{
    if (depthBits <= 0) return 0;
    const double largest = std::ldexp(1.0, depthBits) - 1.0;
    if (!(z >= 0.0)) z = (z < 0.0) ? 0.0 : 1.0;
    if (z > 1.0) z = 1.0;
    // With 16 bits, z = 0.5 stores floor(32767.5 + 0.5) = 32768.
    return static_cast<std::uint32_t>(std::floor(z * largest + 0.5));
}
