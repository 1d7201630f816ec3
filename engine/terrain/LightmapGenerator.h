#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>

#include <cstdint>
#include <functional>
#include <vector>

// The lightmap computation: for every pixel of a heightmap, the base colour plus, for each
// directional light, a Lambert term that is zero where the terrain blocks the light.
//
// Rules of the result, which hold bit for bit:
// - Heights are byte 0 of each pixel; one unit per pixel across and per grey level up. Image
//   space is (column, height, row); a light's world direction (dx, dy, dz) reaches the terrain
//   from image-space direction Lt = (-dx, -dy, dz), which is used without normalising.
// - The surface normal of an interior pixel is the normalised sum of the four normalised
//   cross products of its direct neighbours; border pixels take intensity 1.
// - The shadow ray starts at the pixel and advances by repeated single-precision addition of
//   Lt. It reaches the light when it leaves the open rectangle 0 < x < width, 0 < row <
//   height; from its second position on, a position inside is blocked when the height byte
//   of its cell is at least trunc(ray height) + 1. A rising ray ends lit once its truncated
//   height reaches the map's highest byte, and a ray whose position stops changing ends lit
//   after that position was tested: neither can be blocked any more.
// - Lights with a zero or non-finite direction are skipped. Each colour component is
//   limited to 0 ... 1 (NaN counts as 0) and stored as trunc(component * 255).
//
// The work is spread over worker threads by rows; the result does not depend on how many.
// The progress callback runs on the calling thread after each row, in row order.

struct LightmapLight {
    VECTOR3 direction;  // world direction the light shines in
    VECTOR4 color;      // r, g, b, a
};

struct LightmapLighting {
    VECTOR4 base{0.0f, 0.0f, 0.0f, 1.0f};  // ambient colour, or opaque black without environment
    std::vector<LightmapLight> lights;     // in the environment's order
};

// Called with y / height (a float) after row y is complete.
using LightmapProgress = std::function<void(float fraction)>;

// How the work is arranged; the result is the same whatever these are. Tests set them to take
// every path on small maps.
struct LightmapTuning {
    // Whether a light running along the columns (more in z than in x) is proven from a
    // column-by-column copy of the cells: by default on tall maps where its rays run long
    // (see UsesColumnCopy in LightmapGenerator.cpp).
    enum class ColumnCopy { Measured, Never, Always };
    ColumnCopy columnCopy = ColumnCopy::Measured;
};

struct LightmapRequest {
    const std::uint8_t* pixels = nullptr;  // width * height pixels of 4 bytes, row 0 first; not owned
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    LightmapLighting lighting;
    LightmapProgress progress;  // may be empty
    unsigned threadCount = 0;   // 0: one per processor
    LightmapTuning tuning;
};

// Returns the lightmap: width * height pixels of 4 bytes (r, g, b, a), rows in heightmap order.
std::vector<std::uint8_t> GenerateLightmap(const LightmapRequest& request);

// The same, written into storage's memory when it holds at least that many bytes (saves a
// fresh buffer). request.pixels may lie in storage, such as the heightmap's own pixels handed
// over: they are read before storage is written.
std::vector<std::uint8_t> GenerateLightmap(const LightmapRequest& request, std::vector<std::uint8_t> storage);

// The most memory lighting and blurring a picture of pixelCount pixels with lightCount lights
// takes, the picture's own four bytes a pixel included.
std::uint64_t LightmapPeakBytes(std::uint64_t pixelCount, std::size_t lightCount);
