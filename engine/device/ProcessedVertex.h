#pragma once

#include <cstdint>

// The values interpolated across a primitive, in this order.
enum VertexAttribute : std::uint32_t {
    kAttrDiffuseR,
    kAttrDiffuseG,
    kAttrDiffuseB,
    kAttrDiffuseA,
    kAttrSpecularR,
    kAttrSpecularG,
    kAttrSpecularB,
    kAttrTex0U,  // the coordinates stage 0 samples with (after its texture transform)
    kAttrTex0V,
    kAttrTex1U,  // stage 1
    kAttrTex1V,
    kAttrFog,    // vertex fog factor, 1 = no fog
    kAttributeCount
};

// A vertex after transform and lighting: its clip-space position (or, for a pre-transformed
// vertex, screen x, y, depth and 1/w in x, y, z, w) and its attributes.
struct ClipVertex {
    float position[4];
    float attributes[kAttributeCount];
};

// A vertex in screen space, y down, ready for rasterisation.
struct ScreenVertex {
    double x;
    double y;
    double z;
    double invW;
    float attributes[kAttributeCount];
};
