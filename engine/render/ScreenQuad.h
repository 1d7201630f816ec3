#pragma once

#include "render/PrimitiveInfo.h"

#include <cstdint>
#include <memory>

class VertexArray;

// One screen-space rectangle to submit: a VERTEX2D1 array of four vertices drawn as a
// two-triangle strip over the indices 3, 0, 2, 1. Vertex 0 is the top-left corner, then
// clockwise; texture coordinates (0, 1), (1, 1), (1, 0), (0, 0). Widgets, the interface
// cursor and the console background each own one.
class ScreenQuad {
public:
    static constexpr float kDepth = 0.9f;

    ScreenQuad();
    ~ScreenQuad();
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    // Corners (x, y), (x + w, y), (x + w, y + h), (x, y + h) in pixels, z kDepth, rhw 1.
    void SetRect(float x, float y, float w, float h);
    // The packed vertex colour of all four corners.
    void SetColor(std::uint32_t color);

    // Null only when the vertex array could not be made.
    PrimitiveInfo* Info() const { return m_info.get(); }
    VertexArray* Vertices() const { return m_vertices.get(); }

private:
    std::unique_ptr<VertexArray> m_vertices;
    std::uint16_t m_indices[4] = {3, 0, 2, 1};
    OwnedPrimitiveInfo m_info;  // released before the arrays it points into
};
