#include "device/SoftwareAdapter.h"
#include "device/DeviceResources.h"

// Placeholder until the software device lands: no adapter can be made yet.
SoftwareAdapter::Settings SoftwareAdapter::DefaultSettings() { return Settings{}; }
void SoftwareAdapter::SetSettingsForTesting(const Settings& /*settings*/) {}
GraphicsAdapter* CreateSoftwareAdapter() { return nullptr; }

int LoadSurfaceFromMemory(DeviceSurface* /*destination*/, const std::uint32_t* /*source*/, std::uint32_t /*sourcePitch*/,
                          std::uint32_t /*sourceWidth*/, std::uint32_t /*sourceHeight*/)
{
    return DEVICEERR_NOTAVAILABLE;
}
