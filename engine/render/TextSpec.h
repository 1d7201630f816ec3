#pragma once

#include <vek/Export.h>
#include <vek/Vector4.h>

enum TEXT_ALIGNMENT : int {
    TEXT_LEFT = 0,
    TEXT_RIGHT = 1,
    TEXT_CENTER = 2,
    TEXT_TOP = 3,
    TEXT_BOTTOM = 4,
};

// A rectangle in pixels, y downwards.
struct TextArea {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// Where and how TextRenderer::Text places a text. x, y and size are fractions of the area:
// x from its left edge, y from its top edge, size the line height over the area's height.
struct TextSpec {
    int font = -1;  // a LoadFont id; one no font has selects the first font
    VECTOR4 colour{0.25f, 0.25f, 0.25f, 1.0f};
    int horizontalAlignment = TEXT_LEFT;  // TEXT_LEFT, TEXT_RIGHT or TEXT_CENTER
    int verticalAlignment = TEXT_TOP;     // TEXT_TOP, TEXT_CENTER or TEXT_BOTTOM
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.05f;
    const TextArea* area = nullptr;  // null: the whole window, as it is at each call
};
