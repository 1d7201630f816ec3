#pragma once

#include "device/PixelPipeline.h"
#include "device/ProcessedVertex.h"

#include <cstdint>

// Scan conversion onto a width x height target, y down.
// Triangles: vertex positions are snapped to 1/256 pixel (floor(v * 256 + 0.5), coordinates
// limited to +-65536 pixels); a pixel is covered when its centre (x + 0.5, y + 0.5) lies
// inside the triangle, or on an edge that is a top edge (horizontal, the triangle below it)
// or a left edge, so two triangles sharing an edge never both draw, nor both miss, a pixel of
// it. Edge functions are exact 64-bit integers. Triangles are given clockwise on screen (the
// caller culls and orders them); zero-area ones draw nothing.
// Attributes are interpolated perspective-correctly (weights b_i / w_i), depth linearly in
// screen space; the pixel's w is 1 / sum(b_i / w_i).
// Lines: from a to b, the major axis is the one of the larger extent; every pixel column
// (row) whose centre lies in the half-open span [start, end) along it draws the pixel at
// floor of the other coordinate there. The end pixel is left out, so a chain of lines draws
// each joint once. Lines have no texture derivatives (they magnify).
class Rasterizer {
public:
    // Draws only the rows [firstRow, endRow) of the target.
    Rasterizer(std::uint32_t width, std::uint32_t firstRow, std::uint32_t endRow, PixelPipeline& pipeline)
        : m_width(width), m_firstRow(firstRow), m_endRow(endRow), m_pipeline(pipeline)
    {
    }

    // Signed area of the snapped triangle in 1/65536 pixel^2: above 0 when clockwise on
    // screen; 0 for a degenerate or non-finite one.
    static std::int64_t SnappedArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void DrawLine(const ScreenVertex& a, const ScreenVertex& b);

private:
    void Interpolate(const ScreenVertex* const vertices[3], const double weights[3], Fragment& fragment) const;

    std::uint32_t m_width;
    std::uint32_t m_firstRow;
    std::uint32_t m_endRow;
    PixelPipeline& m_pipeline;
};
