/*
 * Holds one file-local DisplaySettings that Set overwrites, Get returns by reference and Restore
 * resets to the struct's defaults.
 */
#include "render/DisplayDefaults.h"

namespace {
DisplaySettings g_defaults;
}

void DisplayDefaults::Set(int fullscreen, unsigned width, unsigned height, unsigned colorBits, unsigned depthBits,
                          unsigned stencilBits)
{
    g_defaults.fullscreen = fullscreen;
    // A zero width or height keeps the side already stored.
    if (width != 0) g_defaults.width = width;
    if (height != 0) g_defaults.height = height;
    g_defaults.colorBits = colorBits;
    g_defaults.depthBits = depthBits;
    g_defaults.stencilBits = stencilBits;
}

const DisplaySettings& DisplayDefaults::Get() { return g_defaults; }

void DisplayDefaults::Restore() { g_defaults = DisplaySettings(); }
