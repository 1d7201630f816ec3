#pragma once

#include "device/ProcessedVertex.h"

#include <cstdint>

// Clipping in homogeneous space, before the divide, against w >= 1e-6, 0 <= z <= w,
// -w <= x <= w and -w <= y <= w (in that order). A new vertex on an edge is always computed
// from the edge's inside vertex towards its outside one, t = d_in / (d_in - d_out), so two
// primitives sharing an edge get the same bits. Vertices with a NaN or infinite coordinate
// make their primitive vanish.
constexpr int kMaxClippedVertices = 16;

// Clips the triangle; returns the vertex count of the convex polygon left (0, or 3 ... 10).
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, ClipVertex out[kMaxClippedVertices]);
// Clips the segment; false when nothing is left.
bool ClipLine(const ClipVertex& a, const ClipVertex& b, ClipVertex out[2]);

// The viewport mapping onto a width x height target, y down:
//   x = (x/w + 1) / 2 * width, y = (1 - y/w) / 2 * height, z = z/w, invW = 1/w (in double).
ScreenVertex ToScreen(const ClipVertex& vertex, std::uint32_t width, std::uint32_t height);
// A pre-transformed vertex (screen x, y, z, 1/w as given); false when a coordinate is not
// finite or 1/w is not above 0.
bool PretransformedToScreen(const ClipVertex& vertex, ScreenVertex& out);
