#pragma once

#include "device/GraphicsAdapter.h"
#include "device/GraphicsDevice.h"
#include "render/Direct3DRenderer.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A graphics adapter and device without pixels: every call is recorded as text, in order,
// buffers and textures keep their bytes in memory, and any call can be told to fail. It
// checks what the real device checks: Reset fails while an object is alive, and a second
// Release of one object is counted (the object itself stays until Clear).
struct RecordingDeviceSetup {
    DeviceCaps caps{};
    std::uint32_t textureMemory = 256u * 1024 * 1024;
    std::set<DeviceFormat> depthFormats{DeviceFormat::D16,  DeviceFormat::D15S1,   DeviceFormat::D24X8,
                                        DeviceFormat::D24S8, DeviceFormat::D24X4S4, DeviceFormat::D32};
    std::vector<DisplayMode> modes{{640, 480, 60, DeviceFormat::X8R8G8B8},
                                   {800, 600, 60, DeviceFormat::R5G6B5},
                                   {800, 600, 60, DeviceFormat::X8R8G8B8}};
    DisplayMode desktop{1024, 768, 60, DeviceFormat::X8R8G8B8};
    int createDeviceResult = DEVICE_OK;
    bool adapterMissing = false;
    std::set<std::string> failing;  // names of calls that fail ("DrawIndexedPrimitive", ...)
};

class RecordedBuffer;

// What the fakes share: the setup, the calls and the objects made.
struct DeviceRecord {
    RecordingDeviceSetup setup;
    std::vector<std::string> calls;
    int liveObjects = 0;
    int doubleReleases = 0;
    int nextId = 0;
    DeviceMaterial material{};
    std::map<std::uint32_t, DeviceLight> lights;
    std::map<std::uint32_t, bool> lightEnabled;
    std::map<std::string, RecordedBuffer*> buffers;  // by id ("vb1", "ib2")
    std::map<const void*, std::string> ids;          // of the device interface pointers
    std::vector<std::shared_ptr<void>> objects;

    void Clear() { *this = DeviceRecord{}; }
    bool Failing(const std::string& call) const { return setup.failing.count(call) != 0; }
    // The calls beginning with one of the prefixes.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const;
};

DeviceRecord& Record();

class RecordedBuffer {
public:
    std::string id;
    std::vector<std::uint8_t> bytes;
};

// The renderer's services on the recording adapter.
Direct3DRenderer::DeviceServices RecordingServices();
// Names as the record writes them.
std::string FormatName(DeviceFormat format);
