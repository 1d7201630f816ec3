/*
 * Shows a string as a widget. Layout and colour changes are copied into a TextSpec, and Draw
 * passes the stored text and spec to TextRenderer::Text every frame before drawing the children.
 * With a layout parent, the spec's area points at m_area, the parent's absolute rectangle, so the
 * position and size fractions are relative to the parent; without one, they are relative to the
 * window.
 */
#include "render/TextWidget.h"

#include "core/Profiler.h"
#include "core/TextBuffer.h"
#include "render/TextRenderer.h"

TextWidget::TextWidget()
{
    setType(WIDGET_TEXT);
    addProperty("text", m_text, PROPERTY_STRING, sizeof m_text);
}

void TextWidget::Init(Widget* parent)
{
    Widget::Init(parent);
    setType(WIDGET_TEXT);
    m_text[0] = '\0';
    m_spec = TextSpec();
}

void TextWidget::CopyFrom(Widget* source)
{
    if (source == nullptr || source == this) return;
    if (source->Type() == WIDGET_TEXT) {
        const auto* text = static_cast<const TextWidget*>(source);
        CopyText(m_text, text->m_text);
        m_spec = text->m_spec;
        m_area = text->m_area;
        // The copied area pointer still points into the source widget, so it is redirected to this
        // widget's own copy in m_area.
        if (m_spec.area != nullptr) m_spec.area = &m_area;
    }
    Widget::CopyFrom(source);
}

void TextWidget::SetText(const char* text)
{
    if (text != nullptr) CopyText(m_text, text);
}

void TextWidget::OnLayoutChanged()
{
    const WidgetRect& r = RelativeRect();
    m_spec.x = r.x;
    m_spec.y = r.y;
    m_spec.size = r.h;
    m_spec.area = nullptr;
    if (const Widget* parent = LayoutParent()) {
        const WidgetRect& p = parent->AbsoluteRect();
        m_area = TextArea{p.x, p.y, p.w, p.h};
        m_spec.area = &m_area;
    }
    const int horizontal = HorizontalTreatment();
    const int vertical = VerticalTreatment();
    // A treatment of -1 maps to left or top, 0 to centred, and any other value to right or bottom.
    m_spec.horizontalAlignment = horizontal == -1 ? TEXT_LEFT : horizontal == 0 ? TEXT_CENTER : TEXT_RIGHT;
    m_spec.verticalAlignment = vertical == -1 ? TEXT_TOP : vertical == 0 ? TEXT_CENTER : TEXT_BOTTOM;
}

void TextWidget::OnColorChanged() { m_spec.colour = Color(); }

void TextWidget::Draw(Renderer* renderer)
{
    ProfileScope scope(3, "TextWidget");
    TextRenderer::Text(m_text, &m_spec);
    drawChildren(renderer);
}
