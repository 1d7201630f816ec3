/*
 * Gives a widget a screen quad and a material taken from the pool. Layout changes move the quad to
 * the widget's absolute rectangle and colour changes recolour it. Draw submits the quad to the
 * interface bucket before it draws the children, in tree order. Init resets the material's values
 * while keeping its id, and CopyFrom copies another graphical widget's material values while
 * keeping its id.
 */
#include "render/GraphicalWidget.h"

#include "core/Profiler.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

} // namespace

GraphicalWidget::GraphicalWidget() : m_material(Material::CreateMaterial()) { setType(WIDGET_GRAPHIC); }

void GraphicalWidget::Init(Widget* parent)
{
    Widget::Init(parent);
    setType(WIDGET_GRAPHIC);
    // Material::CopyFrom overwrites id as well, so the id is saved here and restored afterwards.
    // The copy from a default Material restores the initial values, and the render flags are then
    // cleared to 0.
    const std::uint32_t id = m_material->id;
    m_material->CopyFrom(Material());
    m_material->id = id;
    m_material->renderFlags = 0;
    OnColorChanged();
}

void GraphicalWidget::CopyFrom(Widget* source)
{
    if (source == nullptr || source == this) return;
    if (source->Type() == WIDGET_GRAPHIC) {
        const std::uint32_t id = m_material->id;
        m_material->CopyFrom(*static_cast<GraphicalWidget*>(source)->m_material);
        m_material->id = id;
    }
    Widget::CopyFrom(source);
}

void GraphicalWidget::OnLayoutChanged()
{
    const WidgetRect& r = AbsoluteRect();
    m_quad.SetRect(r.x, r.y, r.w, r.h);
}

void GraphicalWidget::OnColorChanged()
{
    const auto* renderer = static_cast<const Renderer*>(EngineServices::GetComponent(RENDERER));
    const VECTOR4& c = Color();
    // Without a renderer component the quad falls back to opaque white.
    m_quad.SetColor(renderer != nullptr ? renderer->ColorToVertexColor(c.x, c.y, c.z, c.w) : kWhite);
}

void GraphicalWidget::Draw(Renderer* renderer)
{
    ProfileScope scope(3, "GraphicalWidget");
    if (renderer != nullptr && m_quad.Info() != nullptr)
        renderer->Submit(RENDERBUCKET_INTERFACE, m_quad.Info(), m_material, 0.0f);
    drawChildren(renderer);
}

ERROR_CODE GraphicalWidget::executeCommandTree(CommandTree* command)
{
    if (!command->IsAssignment() && command->ValueCount() == 0 && Is(command, "Material")) {
        m_material->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    return Widget::executeCommandTree(command);
}
