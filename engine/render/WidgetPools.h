#pragma once

#include "render/Widget.h"

#include <cstddef>
#include <memory>
#include <vector>

// The interface's three widget pools, one per WIDGET_TYPE. A widget is made the first time
// its pool is empty and lives until the pools go; Give takes back a widget that has been
// cleaned up, and Take hands out an idle one (its Init is the caller's).
class WidgetPools {
public:
    WidgetPools() = default;
    WidgetPools(const WidgetPools&) = delete;
    WidgetPools& operator=(const WidgetPools&) = delete;

    // Null for a type outside WIDGET_TYPE.
    Widget* Take(WIDGET_TYPE type);
    void Give(Widget* widget);

    // Widgets of type ever made, and those idle now.
    std::size_t Made(WIDGET_TYPE type) const;
    std::size_t Idle(WIDGET_TYPE type) const;

private:
    struct Pool {
        std::vector<std::unique_ptr<Widget>> made;
        std::vector<Widget*> idle;
    };
    Pool m_pools[WIDGET_TYPE_COUNT];
};
