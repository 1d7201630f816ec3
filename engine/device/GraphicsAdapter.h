#pragma once

#include "device/DeviceTypes.h"

#include <cstdint>

class GraphicsDevice;

// The display adapter a graphics device is made on: what it can show and do, and the
// device itself.
class GraphicsAdapter {
public:
    virtual ~GraphicsAdapter() = default;

    virtual int GetAdapterIdentifier(AdapterIdentifier& identifier) const = 0;
    // The desktop's current mode.
    virtual int GetAdapterDisplayMode(DisplayMode& mode) const = 0;
    virtual std::uint32_t GetAdapterModeCount() const = 0;
    virtual int EnumAdapterModes(std::uint32_t index, DisplayMode& mode) const = 0;
    virtual int CheckDeviceType(DeviceFormat displayFormat, DeviceFormat backBufferFormat, bool windowed) const = 0;
    virtual int CheckDeviceFormat(DeviceFormat adapterFormat, std::uint32_t usage, ResourceType type,
                                  DeviceFormat checkFormat) const = 0;
    virtual int CheckDepthStencilMatch(DeviceFormat adapterFormat, DeviceFormat renderTargetFormat,
                                       DeviceFormat depthStencilFormat) const = 0;
    virtual int GetDeviceCaps(DeviceCaps& caps) const = 0;
    // On success *device is the new device, owned by the caller.
    virtual int CreateDevice(std::uint32_t behaviorFlags, const PresentParameters& parameters,
                             GraphicsDevice** device) = 0;
};
