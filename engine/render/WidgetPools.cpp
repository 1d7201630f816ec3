/*
 * Keeps one pool per widget type. made owns every widget ever created and idle lists those free to
 * hand out, so a widget returned by Give is reused by the next Take of its type instead of being
 * freed.
 */
#include "render/WidgetPools.h"

#include "render/GraphicalWidget.h"
#include "render/TextWidget.h"

namespace {

bool IsWidgetType(int type) { return type >= 0 && type < WIDGET_TYPE_COUNT; }

std::unique_ptr<Widget> MakeWidget(WIDGET_TYPE type)
{
    switch (type) {
    case WIDGET_GRAPHIC: return std::make_unique<GraphicalWidget>();
    case WIDGET_TEXT: return std::make_unique<TextWidget>();
    case WIDGET_VIRTUAL: break;
    }
    // A virtual widget is a plain Widget.
    return std::make_unique<Widget>();
}

} // namespace

Widget* WidgetPools::Take(WIDGET_TYPE type)
{
    if (!IsWidgetType(type)) return nullptr;
    Pool& pool = m_pools[type];
    if (pool.idle.empty()) {
        pool.made.push_back(MakeWidget(type));
        return pool.made.back().get();
    }
    Widget* widget = pool.idle.back();
    pool.idle.pop_back();
    return widget;
}

void WidgetPools::Give(Widget* widget)
{
    // A widget is filed under whatever its Type() is at the moment it is given back.
    if (widget != nullptr && IsWidgetType(widget->Type())) m_pools[widget->Type()].idle.push_back(widget);
}

std::size_t WidgetPools::Made(WIDGET_TYPE type) const { return IsWidgetType(type) ? m_pools[type].made.size() : 0; }

std::size_t WidgetPools::Idle(WIDGET_TYPE type) const { return IsWidgetType(type) ? m_pools[type].idle.size() : 0; }
