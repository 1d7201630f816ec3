/*
 * Builds the vertex array and its strip primitive info once, in the constructor, with fixed
 * texture coordinates; SetRect and SetColor afterwards only rewrite the positions and colours of
 * the same four vertices.
 */
#include "render/ScreenQuad.h"

#include "render/VertexArray.h"

namespace {

constexpr std::uint32_t kCorners = 4;
constexpr float kTexCoords[kCorners][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

} // namespace

ScreenQuad::ScreenQuad()
{
    // If the array cannot be created, both the array and the info stay null, and SetRect and
    // SetColor do nothing.
    if (CreateVertexArray(m_vertices, "VERTEX2D1", VertexFlags::SCREEN_POSITION) != ERROR_NONE) return;
    m_vertices->Allocate(kCorners);
    for (std::uint32_t i = 0; i < kCorners; ++i) m_vertices->SetTexCoord(i, 0, kTexCoords[i][0], kTexCoords[i][1]);
    m_info = CreateOwnedPrimitiveInfo();
    m_info->vertexArray = m_vertices.get();
    m_info->indices = m_indices;
    m_info->indexCount = 4;
    m_info->primitiveCount = 2;
    m_info->primitiveType = PRIMITIVE_TRIANGLESTRIP;
}

ScreenQuad::~ScreenQuad() { m_info.reset(); }

void ScreenQuad::SetRect(float x, float y, float w, float h)
{
    if (m_vertices == nullptr) return;
    // For x 10, y 20, w 100, h 50 the corners are (10, 20), (110, 20), (110, 70), (10, 70).
    const float corners[kCorners][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (std::uint32_t i = 0; i < kCorners; ++i)
        m_vertices->SetTransformedPosition(i, VECTOR4(corners[i][0], corners[i][1], kDepth, 1.0f));
}

void ScreenQuad::SetColor(std::uint32_t color)
{
    if (m_vertices == nullptr) return;
    for (std::uint32_t i = 0; i < kCorners; ++i) m_vertices->SetColor(i, color);
}
