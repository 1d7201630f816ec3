#pragma once

// The process-wide display settings that renderers copy each time they create or reset
// their device.
struct DisplaySettings {
    int fullscreen = 0;
    unsigned width = 800;
    unsigned height = 600;
    unsigned colorBits = 32;
    unsigned depthBits = 16;
    unsigned stencilBits = 0;
};

class DisplayDefaults {
public:
    // Width and height change only when non-zero; the other four always.
    static void Set(int fullscreen, unsigned width, unsigned height, unsigned colorBits, unsigned depthBits,
                    unsigned stencilBits);
    static const DisplaySettings& Get();
    static void Restore();
};
