/*
 * Implements the adapter returned by CreateSoftwareAdapter: a fixed list of display modes, format
 * checks and device creation. The checks accept only X8R8G8B8 display and back buffers, A8R8G8B8
 * textures and the depth formats enabled in the settings' mask. Settings come from one
 * process-wide value, initialised from DefaultSettings on first use and replaced by
 * SetSettingsForTesting. Each adapter copies that value when it is constructed, then answers every
 * query from its copy and passes the copy to each device it creates.
 */
#include "device/SoftwareAdapter.h"

#include "device/SoftwareDevice.h"

#include <cstdio>

namespace {

struct ModeSize {
    std::uint32_t width, height;
};
// Modes are enumerated as size x format, 7 x 2 = 14 in all, with sizes in this order.
constexpr ModeSize kModeSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
constexpr DeviceFormat kModeFormats[] = {DeviceFormat::X8R8G8B8, DeviceFormat::R5G6B5};
constexpr std::uint32_t kRefreshRate = 60;

// Sets one bit per depth format, at the bit position given by the format's enum value, the same
// way depthFormatMask is tested.
std::uint32_t AllDepthFormats()
{
    std::uint32_t mask = 0;
    for (const DeviceFormat format : {DeviceFormat::D16, DeviceFormat::D15S1, DeviceFormat::D24X8, DeviceFormat::D24S8,
                                      DeviceFormat::D24X4S4, DeviceFormat::D32})
        mask |= 1u << static_cast<std::uint32_t>(format);
    return mask;
}

// Function-local static, initialised from DefaultSettings on the first call; later changes reach
// only adapters constructed afterwards.
SoftwareAdapter::Settings& CurrentSettings()
{
    static SoftwareAdapter::Settings settings = SoftwareAdapter::DefaultSettings();
    return settings;
}

class SoftwareGraphicsAdapter : public SoftwareAdapter {
public:
    SoftwareGraphicsAdapter() : m_settings(CurrentSettings()) {}

    int GetAdapterIdentifier(AdapterIdentifier& identifier) const override;
    int GetAdapterDisplayMode(DisplayMode& mode) const override;
    std::uint32_t GetAdapterModeCount() const override;
    int EnumAdapterModes(std::uint32_t index, DisplayMode& mode) const override;
    int CheckDeviceType(DeviceFormat displayFormat, DeviceFormat backBufferFormat, bool windowed) const override;
    int CheckDeviceFormat(DeviceFormat adapterFormat, std::uint32_t usage, ResourceType type,
                          DeviceFormat checkFormat) const override;
    int CheckDepthStencilMatch(DeviceFormat adapterFormat, DeviceFormat renderTargetFormat,
                               DeviceFormat depthStencilFormat) const override;
    int GetDeviceCaps(DeviceCaps& caps) const override;
    int CreateDevice(std::uint32_t behaviorFlags, const PresentParameters& parameters, GraphicsDevice** device) override;

private:
    // A format must both carry depth bits and be enabled in the mask, so clearing its bit hides it
    // from CheckDeviceFormat and CheckDepthStencilMatch.
    bool DepthFormatSupported(DeviceFormat format) const
    {
        return DepthBitsOf(format) > 0 && (m_settings.depthFormatMask & (1u << static_cast<std::uint32_t>(format))) != 0;
    }

    Settings m_settings;
};

int SoftwareGraphicsAdapter::GetAdapterIdentifier(AdapterIdentifier& identifier) const
{
    // Zeroes the struct first; snprintf truncates to each field's size and always terminates the
    // string.
    identifier = AdapterIdentifier{};
    std::snprintf(identifier.driver, sizeof(identifier.driver), "%s", "vek-software");
    std::snprintf(identifier.description, sizeof(identifier.description), "%s", "Vek software device");
    identifier.driverVersion = std::uint64_t{1} << 48;  // 1.0.0.0
    return DEVICE_OK;
}

int SoftwareGraphicsAdapter::GetAdapterDisplayMode(DisplayMode& mode) const
{
    mode = m_settings.desktopMode;
    return DEVICE_OK;
}

std::uint32_t SoftwareGraphicsAdapter::GetAdapterModeCount() const
{
    return static_cast<std::uint32_t>(std::size(kModeSizes) * std::size(kModeFormats));
}

int SoftwareGraphicsAdapter::EnumAdapterModes(std::uint32_t index, DisplayMode& mode) const
{
    if (index >= GetAdapterModeCount()) return DEVICEERR_INVALIDCALL;
    // index / 2 selects the size and index % 2 the format, so index 5 is 1024 x 768 in R5G6B5.
    const ModeSize& size = kModeSizes[index / std::size(kModeFormats)];
    mode = DisplayMode{size.width, size.height, kRefreshRate, kModeFormats[index % std::size(kModeFormats)]};
    return DEVICE_OK;
}

int SoftwareGraphicsAdapter::CheckDeviceType(DeviceFormat displayFormat, DeviceFormat backBufferFormat,
                                             bool /*windowed*/) const
{
    // windowed is ignored, so only X8R8G8B8 over X8R8G8B8 passes in either mode.
    return displayFormat == DeviceFormat::X8R8G8B8 && backBufferFormat == DeviceFormat::X8R8G8B8
               ? DEVICE_OK
               : DEVICEERR_NOTAVAILABLE;
}

int SoftwareGraphicsAdapter::CheckDeviceFormat(DeviceFormat adapterFormat, std::uint32_t usage, ResourceType type,
                                               DeviceFormat checkFormat) const
{
    if (adapterFormat != DeviceFormat::X8R8G8B8) return DEVICEERR_NOTAVAILABLE;
    // Depth-stencil usage is answered before the colour cases, and only surfaces can have it.
    if (usage & DeviceUsage::DEPTHSTENCIL)
        return type == ResourceType::Surface && DepthFormatSupported(checkFormat) ? DEVICE_OK : DEVICEERR_NOTAVAILABLE;
    if (type == ResourceType::Texture && checkFormat == DeviceFormat::A8R8G8B8) return DEVICE_OK;
    if (type == ResourceType::Surface && checkFormat == DeviceFormat::X8R8G8B8) return DEVICE_OK;
    return DEVICEERR_NOTAVAILABLE;
}

int SoftwareGraphicsAdapter::CheckDepthStencilMatch(DeviceFormat adapterFormat, DeviceFormat renderTargetFormat,
                                                    DeviceFormat depthStencilFormat) const
{
    if (adapterFormat != DeviceFormat::X8R8G8B8 || renderTargetFormat != DeviceFormat::X8R8G8B8)
        return DEVICEERR_NOTAVAILABLE;
    return DepthFormatSupported(depthStencilFormat) ? DEVICE_OK : DEVICEERR_NOTAVAILABLE;
}

int SoftwareGraphicsAdapter::GetDeviceCaps(DeviceCaps& caps) const
{
    caps = m_settings.caps;
    return DEVICE_OK;
}

int SoftwareGraphicsAdapter::CreateDevice(std::uint32_t behaviorFlags, const PresentParameters& parameters,
                                          GraphicsDevice** device)
{
    // *device is set to null before any other check, so every failure leaves it null.
    if (device == nullptr) return DEVICEERR_INVALIDCALL;
    *device = nullptr;
    const bool software = (behaviorFlags & DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING) != 0;
    const bool hardware = (behaviorFlags & DeviceCreateFlags::HARDWARE_VERTEXPROCESSING) != 0;
    // Exactly one of software and hardware vertex processing must be requested; asking for both or
    // neither fails.
    if (software == hardware) return DEVICEERR_INVALIDCALL;
    // The default caps have devCaps 0, so hardware vertex processing, and with it a pure device,
    // is refused unless the settings add those caps.
    if (hardware && (m_settings.caps.devCaps & DeviceCapsFlags::HWTRANSFORMANDLIGHT) == 0) return DEVICEERR_INVALIDCALL;
    if ((behaviorFlags & DeviceCreateFlags::PUREDEVICE) &&
        (!hardware || (m_settings.caps.devCaps & DeviceCapsFlags::PUREDEVICE) == 0))
        return DEVICEERR_INVALIDCALL;
    // These are the same back-buffer checks that SoftwareDevice::Reset applies, so creation and
    // reset accept the same parameters.
    const int result = SoftwareDevice::ValidatePresentParameters(m_settings, parameters);
    if (result != DEVICE_OK) return result;
    *device = new SoftwareDevice(m_settings, parameters);
    return DEVICE_OK;
}

} // namespace

SoftwareAdapter::Settings SoftwareAdapter::DefaultSettings()
{
    // Value-initialised, so every caps field not set below is zero.
    Settings settings{};
    settings.caps.devCaps = 0;
    settings.caps.rasterCaps = RasterCapsFlags::WFOG | RasterCapsFlags::FOGTABLE | RasterCapsFlags::FOGVERTEX;
    settings.caps.maxPrimitiveCount = 65535;
    settings.caps.maxVertexIndex = 65535;
    settings.caps.maxTextureWidth = 4096;
    settings.caps.maxTextureHeight = 4096;
    settings.caps.maxActiveLights = 8;
    settings.caps.maxTextureStages = 2;
    // Byte budget that SoftwareDevice checks back buffers, buffer lengths and textures against.
    settings.textureMemory = 256000000;
    settings.depthFormatMask = AllDepthFormats();
    settings.desktopMode = DisplayMode{1024, 768, kRefreshRate, DeviceFormat::X8R8G8B8};
    settings.threadCount = 1;
    return settings;
}

void SoftwareAdapter::SetSettingsForTesting(const Settings& settings)
{
    // Replaces the shared value; adapters that already exist keep their copies.
    CurrentSettings() = settings;
}

GraphicsAdapter* CreateSoftwareAdapter()
{
    return new SoftwareGraphicsAdapter();
}
