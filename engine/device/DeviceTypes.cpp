/*
 * Derives sizes from device enumerations: how many depth and stencil bits each depth/stencil
 * format holds, and how many bytes one vertex of a layout takes.
 */
#include "device/DeviceTypes.h"

int DepthBitsOf(DeviceFormat format)
{
    switch (format) {
    case DeviceFormat::D16: return 16;
    case DeviceFormat::D15S1: return 15;
    case DeviceFormat::D24X8:
    case DeviceFormat::D24S8:
    case DeviceFormat::D24X4S4: return 24;
    case DeviceFormat::D32: return 32;
    default: return 0;
    }
}

int StencilBitsOf(DeviceFormat format)
{
    switch (format) {
    case DeviceFormat::D15S1: return 1;
    case DeviceFormat::D24S8: return 8;
    case DeviceFormat::D24X4S4: return 4;
    default: return 0;
    }
}

std::uint32_t VertexSizeOfLayout(std::uint32_t layout)
{
    const bool xyz = (layout & VertexLayout::XYZ) != 0;
    const bool xyzrhw = (layout & VertexLayout::XYZRHW) != 0;
    // A layout with both position kinds, or with neither, has no size, so it gets 0.
    if (xyz == xyzrhw) return 0;
    std::uint32_t size = xyz ? 12 : 16;
    if (layout & VertexLayout::NORMAL) size += 12;
    if (layout & VertexLayout::DIFFUSE) size += 4;
    // TEX2 wins over TEX1, so setting both counts two pairs (16 bytes). For example, XYZ | NORMAL
    // | DIFFUSE | TEX1 gives 12 + 12 + 4 + 8 = 36.
    if (layout & VertexLayout::TEX2) size += 16;
    else if (layout & VertexLayout::TEX1) size += 8;
    return size;
}
