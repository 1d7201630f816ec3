/*
 * Builds one screen-space quad whose four texture coordinates and six indices are fixed at
 * construction. Each Draw writes only the corner positions and the colour, then submits the quad
 * to the transparent bucket. If the vertex array cannot be created, the constructor returns early
 * and leaves m_quad null, and Draw then does nothing.
 */
#include "render/Lensflare.h"

#include "core/Profiler.h"
#include "platform/Window.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"

#include <cmath>

Lensflare::Lensflare() : m_material(Material::CreateMaterial())
{
    if (m_material != nullptr) m_material->renderFlags = RenderFlags::ALPHABLEND;
    addProperty("color", &m_color, PROPERTY_VECTOR4, sizeof m_color);
    addProperty("size", &m_size, PROPERTY_FLOAT, sizeof m_size);
    addProperty("offset", &m_offset, PROPERTY_FLOAT, sizeof m_offset);
    if (CreateVertexArray(m_vertices, "VERTEX2D1", VertexFlags::SCREEN_POSITION) != ERROR_NONE) return;
    m_vertices->Allocate(4);
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) m_vertices->SetTexCoord(i, 0, uv[i][0], uv[i][1]);
    m_vertices->SetWrittenCount(4);
    m_quad = CreateOwnedPrimitiveInfo();
    m_quad->vertexArray = m_vertices.get();
    m_quad->indices = m_indices;
    m_quad->indexCount = 6;
    m_quad->primitiveCount = 2;
    m_quad->primitiveType = PRIMITIVE_TRIANGLELIST;
}

Lensflare::~Lensflare()
{
    m_quad.reset();  // leaves the resource manager's list before its array goes
    m_vertices.reset();
}

void Lensflare::Draw(Renderer* renderer, const VECTOR4& centre, const VECTOR4& light)
{
    ProfileScope scope(PROFILE_MEDIUM, "Lensflare");
    if (renderer == nullptr || m_quad == nullptr) return;
    // The sprite is placed along the line from the centre to the light. Example: centre x 400 and
    // light x 600 with offset 0.5 give 500; offset -1 gives 200.
    const float x = centre.x + (light.x - centre.x) * m_offset;
    const float y = centre.y + (light.y - centre.y) * m_offset;
    const Window* window = renderer->GetWindow();
    const auto width = static_cast<float>(window != nullptr ? window->Width() : renderer->GetDisplaySettings().width);
    // Example: width 800 and size 0.05 give half 20, so the square is 40 pixels wide.
    const float half = width * m_size * 0.5f;
    const float corners[4][2] = {{x + half, y - half}, {x + half, y + half}, {x - half, y + half}, {x - half, y - half}};
    for (const auto& corner : corners) {
        // A non-finite corner, from an infinite or NaN input, skips the draw before any vertex is
        // rewritten.
        if (!std::isfinite(corner[0]) || !std::isfinite(corner[1])) return;
    }
    const std::uint32_t color = renderer->ColorToVertexColor(m_color.x, m_color.y, m_color.z, m_color.w);
    for (std::uint32_t i = 0; i < 4; ++i) {
        m_vertices->SetTransformedPosition(i, VECTOR4(corners[i][0], corners[i][1], centre.z, 1.0f));
        m_vertices->SetColor(i, color);
    }
    renderer->SetTransform(TRANSFORM_WORLD, MATRIX44_IDENTITY);
    renderer->Submit(RENDERBUCKET_TRANSPARENT, m_quad.get(), m_material, 0.0f);
}

ERROR_CODE Lensflare::executeCommandTree(CommandTree* command)
{
    if (Is(command, "Material") && command->ValueCount() == 0 && !command->IsAssignment()) {
        if (m_material != nullptr) m_material->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    return BaseClass::executeCommandTree(command);
}
