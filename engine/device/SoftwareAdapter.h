#pragma once

#include "device/GraphicsAdapter.h"

#include <cstdint>

// The adapter of the engine's own software device: one adapter with fixed, documented
// properties, whose devices rasterise on the CPU and present into a SoftwareSurface.
// Its caps are fixed (no hardware transform and lighting, w-fog and table fog, 256 MB of
// texture memory) so that everything built on it logs and draws the same on every machine.
class SoftwareAdapter : public GraphicsAdapter {
public:
    // What the adapter reports and allows; tests change it to reach other branches of the
    // code built on top of it.
    struct Settings {
        DeviceCaps caps;
        std::uint32_t textureMemory;      // bytes
        std::uint32_t depthFormatMask;    // bit (1 << DeviceFormat) per supported depth format
        DisplayMode desktopMode;
        // Threads a draw runs on, each drawing its own band of rows (1 by default); the
        // pictures are the same for every count.
        std::uint32_t threadCount;
    };
    static Settings DefaultSettings();
    // The settings every adapter made afterwards starts from (DefaultSettings() restores).
    static void SetSettingsForTesting(const Settings& settings);
};

// A new software adapter, owned by the caller.
GraphicsAdapter* CreateSoftwareAdapter();
