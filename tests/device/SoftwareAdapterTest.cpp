/*
 * Tests the software adapter's fixed identity, display modes and caps, the depth formats it
 * reports under a settings mask, what CreateDevice refuses, and how texture memory is counted.
 * Adapter settings are process-wide: each test that changes them calls SetSettingsForTesting
 * before creating the adapter it checks. It also holds a SettingsRestorer so that defaults are
 * back in place for the tests that follow.
 */
#include "device/GraphicsDevice.h"
#include "device/SoftwareAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The destructor runs even when an ASSERT leaves the test early, so a changed depth mask or caps
// value cannot leak into later tests.
struct SettingsRestorer {
    ~SettingsRestorer() { SoftwareAdapter::SetSettingsForTesting(SoftwareAdapter::DefaultSettings()); }
};

// The back buffer is always X8R8G8B8; only the size and the depth format vary between callers, and
// every other field keeps PresentParameters' defaults.
PresentParameters Parameters(std::uint32_t width, std::uint32_t height, DeviceFormat depth = DeviceFormat::D16)
{
    PresentParameters parameters;
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    parameters.backBufferFormat = DeviceFormat::X8R8G8B8;
    parameters.autoDepthStencilFormat = depth;
    return parameters;
}

// Success must come with a non-null device and failure with null. The device is deleted at once,
// and deleting nullptr is a no-op, so only the result code is returned.
int Create(GraphicsAdapter& adapter, std::uint32_t flags, const PresentParameters& parameters)
{
    GraphicsDevice* device = nullptr;
    const int result = adapter.CreateDevice(flags, parameters, &device);
    EXPECT_EQ(result == DEVICE_OK, device != nullptr);
    delete device;
    return result;
}

TEST(SoftwareAdapter, ReportsItsFixedIdentityModesAndCaps)
{
    std::unique_ptr<GraphicsAdapter> adapter(CreateSoftwareAdapter());
    AdapterIdentifier identifier{};
    ASSERT_EQ(adapter->GetAdapterIdentifier(identifier), DEVICE_OK);
    EXPECT_STREQ(identifier.description, "Vek software device");
    EXPECT_STREQ(identifier.driver, "vek-software");
    EXPECT_EQ(identifier.driverVersion, std::uint64_t{1} << 48);

    DisplayMode desktop{};
    adapter->GetAdapterDisplayMode(desktop);
    EXPECT_EQ(desktop.width, 1024u);
    EXPECT_EQ(desktop.height, 768u);
    EXPECT_EQ(desktop.format, DeviceFormat::X8R8G8B8);
    ASSERT_GT(adapter->GetAdapterModeCount(), 2u);
    DisplayMode mode{};
    // A mode index equal to the count is one past the last mode, so it must be refused.
    EXPECT_EQ(adapter->EnumAdapterModes(adapter->GetAdapterModeCount(), mode), DEVICEERR_INVALIDCALL);
    ASSERT_EQ(adapter->EnumAdapterModes(1, mode), DEVICE_OK);
    EXPECT_EQ(mode.format, DeviceFormat::R5G6B5);
    // R5G6B5 appears in the mode list but is rejected as a display format here, while X8R8G8B8 is
    // accepted.
    EXPECT_EQ(adapter->CheckDeviceType(mode.format, mode.format, false), DEVICEERR_NOTAVAILABLE);
    EXPECT_EQ(adapter->CheckDeviceType(DeviceFormat::X8R8G8B8, DeviceFormat::X8R8G8B8, false), DEVICE_OK);

    DeviceCaps caps{};
    adapter->GetDeviceCaps(caps);
    EXPECT_EQ(caps.devCaps & DeviceCapsFlags::HWTRANSFORMANDLIGHT, 0u);
    // The comparison is for equality, so the fog bits must be the only raster caps set.
    EXPECT_EQ(caps.rasterCaps, RasterCapsFlags::WFOG | RasterCapsFlags::FOGTABLE | RasterCapsFlags::FOGVERTEX);
    EXPECT_EQ(caps.maxPrimitiveCount, 65535u);
    EXPECT_EQ(SoftwareAdapter::DefaultSettings().textureMemory, 256000000u);
}

TEST(SoftwareAdapter, DepthFormatsFollowTheTestMask)
{
    SettingsRestorer restore;
    const DeviceFormat formats[] = {DeviceFormat::D16,   DeviceFormat::D15S1,   DeviceFormat::D24X8,
                                    DeviceFormat::D24S8, DeviceFormat::D24X4S4, DeviceFormat::D32};
    std::unique_ptr<GraphicsAdapter> full(CreateSoftwareAdapter());
    for (const DeviceFormat format : formats) {
        EXPECT_EQ(full->CheckDeviceFormat(DeviceFormat::X8R8G8B8, DeviceUsage::DEPTHSTENCIL, ResourceType::Surface, format),
                  DEVICE_OK);
        EXPECT_EQ(full->CheckDepthStencilMatch(DeviceFormat::X8R8G8B8, DeviceFormat::X8R8G8B8, format), DEVICE_OK);
    }
    SoftwareAdapter::Settings settings = SoftwareAdapter::DefaultSettings();
    // The mask is indexed by the enum's numeric value, so this leaves only D32 enabled.
    settings.depthFormatMask = 1u << static_cast<std::uint32_t>(DeviceFormat::D32);
    SoftwareAdapter::SetSettingsForTesting(settings);
    std::unique_ptr<GraphicsAdapter> only32(CreateSoftwareAdapter());
    for (const DeviceFormat format : formats) {
        const int expected = format == DeviceFormat::D32 ? DEVICE_OK : DEVICEERR_NOTAVAILABLE;
        EXPECT_EQ(only32->CheckDeviceFormat(DeviceFormat::X8R8G8B8, DeviceUsage::DEPTHSTENCIL, ResourceType::Surface,
                                            format),
                  expected);
        EXPECT_EQ(only32->CheckDepthStencilMatch(DeviceFormat::X8R8G8B8, DeviceFormat::X8R8G8B8, format), expected);
    }
    // A depth format outside the mask is rejected by CreateDevice with INVALIDCALL, not
    // NOTAVAILABLE as the format checks return.
    EXPECT_EQ(Create(*only32, DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING, Parameters(64, 64, DeviceFormat::D16)),
              DEVICEERR_INVALIDCALL);
    EXPECT_EQ(Create(*only32, DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING, Parameters(64, 64, DeviceFormat::D32)),
              DEVICE_OK);
}

TEST(SoftwareAdapter, CreateDeviceRefusesWhatItCannotHold)
{
    SettingsRestorer restore;
    std::unique_ptr<GraphicsAdapter> adapter(CreateSoftwareAdapter());
    const std::uint32_t software = DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING;
    struct Case {
        std::uint32_t flags, width, height;
        int expected;
    };
    const Case cases[] = {
        {software, 320, 240, DEVICE_OK},
        {software, 16385, 16, DEVICEERR_OUTOFVIDEOMEMORY},
        {software, 16, 4000000000u, DEVICEERR_OUTOFVIDEOMEMORY},
        {software, 16384, 16384, DEVICEERR_OUTOFVIDEOMEMORY},  // 2 GB of colour and depth
        {software, 0, 240, DEVICEERR_INVALIDCALL},
        {DeviceCreateFlags::HARDWARE_VERTEXPROCESSING, 320, 240, DEVICEERR_INVALIDCALL},
        {DeviceCreateFlags::HARDWARE_VERTEXPROCESSING | DeviceCreateFlags::PUREDEVICE, 320, 240, DEVICEERR_INVALIDCALL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Create(*adapter, c.flags, Parameters(c.width, c.height)), c.expected) << c.width << "x" << c.height;

    SoftwareAdapter::Settings settings = SoftwareAdapter::DefaultSettings();
    // Turning on the transform-and-light cap is what lets the same hardware request succeed.
    settings.caps.devCaps = DeviceCapsFlags::HWTRANSFORMANDLIGHT;
    SoftwareAdapter::SetSettingsForTesting(settings);
    std::unique_ptr<GraphicsAdapter> hardware(CreateSoftwareAdapter());
    EXPECT_EQ(Create(*hardware, DeviceCreateFlags::HARDWARE_VERTEXPROCESSING, Parameters(32, 32)), DEVICE_OK);
}

TEST(SoftwareAdapter, TextureMemoryIsTheBudgetLessLiveTextures)
{
    SettingsRestorer restore;
    SoftwareAdapter::Settings settings = SoftwareAdapter::DefaultSettings();
    settings.textureMemory = 15000000;
    SoftwareAdapter::SetSettingsForTesting(settings);
    std::unique_ptr<GraphicsAdapter> adapter(CreateSoftwareAdapter());
    GraphicsDevice* raw = nullptr;
    ASSERT_EQ(adapter->CreateDevice(DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING, Parameters(32, 32), &raw), DEVICE_OK);
    // The device is owned after the adapter is declared, so it is destroyed first; the texture is
    // released before either.
    std::unique_ptr<GraphicsDevice> device(raw);
    EXPECT_EQ(device->GetAvailableTextureMem(), 15000000u);
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(256, 256, 0, 0, DeviceFormat::A8R8G8B8, &texture), DEVICE_OK);
    // A level count of 0 asks for the full chain, 256 down to 1, which is 9 levels.
    EXPECT_EQ(texture->GetLevelCount(), 9u);
    // 349524 bytes is the whole A8R8G8B8 chain: 4 × (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 +
    // 4 + 1).
    EXPECT_EQ(device->GetAvailableTextureMem(), 15000000u - 349524u);
    DeviceTexture* tooLarge = nullptr;
    // One 4096 × 4096 level needs 67108864 bytes, far more than the 14650476 that remain, and the
    // failed call leaves the output pointer null.
    EXPECT_EQ(device->CreateTexture(4096, 4096, 1, 0, DeviceFormat::A8R8G8B8, &tooLarge), DEVICEERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(tooLarge, nullptr);
    // Releasing the last reference gives back its bytes, restoring the full budget.
    texture->Release();
    EXPECT_EQ(device->GetAvailableTextureMem(), 15000000u);
}

} // namespace
