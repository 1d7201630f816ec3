/*
 * Draws the interface's cursor as a square quad, recoloured and moved to its current position each
 * frame. The material's ONE / INVSRCALPHA blending is fixed at construction. A Material block in
 * script adjusts that material further.
 */
#include "render/InterfaceCursor.h"

#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"

#include <cmath>

InterfaceCursor::InterfaceCursor() : m_material(Material::CreateMaterial())
{
    m_material->renderFlags = RenderFlags::ALPHABLEND;
    m_material->sourceBlend = BlendModes::ONE;
    m_material->destinationBlend = BlendModes::INVSRCALPHA;
    addProperty("size", &m_size, PROPERTY_FLOAT, sizeof m_size);
    addProperty("color", &m_color, PROPERTY_VECTOR4, sizeof m_color);
}

void InterfaceCursor::Draw(Renderer* renderer)
{
    if (renderer == nullptr || m_quad.Info() == nullptr) return;
    m_quad.SetColor(renderer->ColorToVertexColor(m_color.x, m_color.y, m_color.z, m_color.w));
    // Truncation snaps the quad to whole pixels: x 10.7 draws at 10, while the stored x keeps its
    // fraction for the next motion.
    m_quad.SetRect(std::trunc(x), std::trunc(y), m_size, m_size);
    renderer->Submit(RENDERBUCKET_OVERLAY, m_quad.Info(), m_material, 1.0f);
}

ERROR_CODE InterfaceCursor::executeCommandTree(CommandTree* command)
{
    if (!command->IsAssignment() && command->ValueCount() == 0 && Is(command, "Material")) {
        m_material->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    return BaseClass::executeCommandTree(command);
}
