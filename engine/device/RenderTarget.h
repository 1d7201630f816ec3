#pragma once

#include "device/DeviceTypes.h"

#include <cstdint>
#include <vector>

// The buffers a device draws into: X8R8G8B8 colour (the top byte always 0xFF), depth as
// integers of the depth format's bits, stencil values of its stencil bits.
struct RenderTarget {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> color;
    std::vector<std::uint32_t> depth;
    std::vector<std::uint8_t> stencil;
    int depthBits = 0;  // 0: no depth/stencil buffer
    int stencilBits = 0;

    // A black colour buffer, depth at its far value and stencil 0.
    void Allocate(std::uint32_t targetWidth, std::uint32_t targetHeight, DeviceFormat depthFormat);
    // Depth z in [0, 1] as the buffer stores it: floor(clamp(z, 0, 1) * (2^bits - 1) + 0.5);
    // NaN counts as 1.
    std::uint32_t QuantiseDepth(double z) const;
    std::uint32_t StencilMask() const { return (1u << stencilBits) - 1u; }
};
