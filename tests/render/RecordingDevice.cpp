/*
 * Implements a graphics adapter and device that draw nothing. Every call appends a
 * printf-formatted line to the one DeviceRecord returned by Record(), and calls named in
 * setup.failing return an error instead of succeeding. Buffers, textures and surfaces are
 * shared_ptr objects kept in Record().objects, so the raw pointers handed out stay valid after
 * Release, which only sets a flag and adjusts the shared live and double-release counters. Reset
 * reads the live counter. SetStreamSource and SetIndices name buffers through the ids map that
 * creation fills. RecordingServices connects the adapter factory and surface loader to the
 * renderer.
 */
#include "RecordingDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// SetRenderState indexes this table by the enumerator's value, so entry i must name RenderState
// value i.
const char* const kRenderStateNames[] = {
    "ZEnable",     "ZWriteEnable",  "ZFunc",         "AlphaBlendEnable", "SrcBlend",       "DestBlend",
    "CullMode",    "Lighting",      "SpecularEnable", "LocalViewer",     "DitherEnable",   "Ambient",
    "FogEnable",   "FogColor",      "FogStart",      "FogEnd",           "FogVertexMode",  "FogTableMode",
    "RangeFogEnable", "StencilEnable", "StencilFunc", "StencilFail",     "StencilZFail",   "StencilPass",
    "StencilRef",  "StencilMask",   "StencilWriteMask"};
// Adding a RenderState enumerator without adding its name here stops the build instead of reading
// past the table.
static_assert(std::size(kRenderStateNames) == static_cast<std::size_t>(RenderState::Count));

// Indexed by TextureStageState value in SetTextureStageState, in the same way as the render state
// names.
const char* const kStageStateNames[] = {"ColorOp",   "ColorArg1", "ColorArg2", "AlphaOp",   "AlphaArg1",
                                        "AlphaArg2", "TexCoordIndex", "AddressU", "AddressV", "MagFilter",
                                        "MinFilter", "MipFilter", "TextureTransformFlags"};
static_assert(std::size(kStageStateNames) == static_cast<std::size_t>(TextureStageState::Count));

// The format attribute lets the compiler check each Add call's arguments against its format
// string.
void Add(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Add(const char* format, ...)
{
    // Each recorded line is at most 255 characters; vsnprintf cuts longer text and still ends it
    // with a terminator.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Lines go into the shared calls vector in the order the calls arrive, which tests compare
    // against expected sequences.
    Record().calls.emplace_back(text);
}

// Every call routed through here fails with the same invalid-call code; the Create methods use
// their own out-of-memory code instead.
int Result(const char* call) { return Record().Failing(call) ? DEVICEERR_INVALIDCALL : DEVICE_OK; }

// One counter serves every prefix, so ids are numbered across kinds: a vertex buffer made first
// becomes "vb1" and a texture made next becomes "tex2".
std::string NextId(const char* prefix) { return prefix + std::to_string(++Record().nextId); }

// Counts itself alive until released; a second release is counted, not performed.
template <typename BASE>
class Recorded : public BASE {
public:
    // Construction raises the shared live count, which Device::Reset requires to be zero again.
    Recorded() { ++Record().liveObjects; }
    // Release never destroys the object, because Record().objects still holds it, so a pointer
    // used after release still points at memory that is alive.
    void Release() override
    {
        if (m_released) {
            ++Record().doubleReleases;
            return;
        }
        m_released = true;
        --Record().liveObjects;
    }
    bool Released() const { return m_released; }

private:
    bool m_released = false;
};

template <typename BASE>
class Buffer : public Recorded<BASE>, public RecordedBuffer {
public:
    // Writes the Lock line before checking anything, so refused locks appear in the record too.
    int Lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data, std::uint32_t flags) override
    {
        Add("Lock %s %u %u %#x", id.c_str(), offset, size, flags);
        *data = nullptr;
        // An offset and size of zero both mean the whole buffer; for a 100-byte buffer the size
        // becomes 100.
        if (size == 0 && offset == 0) size = static_cast<std::uint32_t>(bytes.size());
        // The sum is taken in 64 bits so a large offset plus size cannot wrap around: with 100
        // bytes, offset 90 and size 20 give 110, which is refused. On refusal *data stays null.
        if (Record().Failing("Lock") || std::uint64_t{offset} + size > bytes.size()) return DEVICEERR_INVALIDCALL;
        *data = bytes.data() + offset;
        return DEVICE_OK;
    }
    // Unlock has nothing to flush: the caller wrote straight into bytes, which tests read through
    // Record().buffers.
    int Unlock() override { return DEVICE_OK; }
    std::uint32_t Size() const override { return static_cast<std::uint32_t>(bytes.size()); }
};

class VertexBuffer final : public Buffer<DeviceVertexBuffer> {
public:
    std::uint32_t Layout() const override { return layout; }
    std::uint32_t layout = 0;
};
using IndexBuffer = Buffer<DeviceIndexBuffer>;

class Surface final : public Recorded<DeviceSurface> {
public:
    Surface(std::uint32_t width, std::uint32_t height) : m_width(width), m_height(height) {}
    std::uint32_t Width() const override { return m_width; }
    std::uint32_t Height() const override { return m_height; }

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
};

class TextureObject final : public Recorded<DeviceTexture> {
public:
    // A level count of zero asks for the full chain down to 1x1.
    TextureObject(std::uint32_t width, std::uint32_t height, std::uint32_t levels)
        : m_width(width), m_height(height), m_levels(levels)
    {
        if (m_levels == 0) {
            std::uint32_t side = std::max(width, height);
            // Counts halvings of the longer side plus one: for 256x64, side goes 256, 128, ..., 1,
            // giving 9 levels.
            for (m_levels = 1; side > 1; side /= 2) ++m_levels;
        }
    }
    std::uint32_t GetLevelCount() const override { return m_levels; }
    int GetSurfaceLevel(std::uint32_t level, DeviceSurface** surface) override
    {
        *surface = nullptr;
        if (level >= m_levels) return DEVICEERR_INVALIDCALL;
        // Each call makes a new surface that counts as live until released; sides halve per level
        // but never drop below 1, so level 8 of 256x64 is 1x1.
        auto made = std::make_shared<Surface>(std::max(m_width >> level, 1u), std::max(m_height >> level, 1u));
        Record().objects.push_back(made);
        *surface = made.get();
        return DEVICE_OK;
    }
    // Initialized at construction, so the id is taken from the shared counter before CreateTexture
    // returns.
    std::string id = NextId("tex");

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_levels;
};

// Holds an extra owner in the record, so the object outlives any Release.
template <typename OBJECT>
std::shared_ptr<OBJECT> Keep(std::shared_ptr<OBJECT> object)
{
    Record().objects.push_back(object);
    return object;
}

// Returns "null" for no object and "?" for a pointer never registered in ids.
std::string IdOf(const void* object)
{
    if (object == nullptr) return "null";
    const auto found = Record().ids.find(object);
    return found != Record().ids.end() ? found->second : "?";
}

class Device final : public GraphicsDevice {
public:
    int Reset(const PresentParameters& parameters) override
    {
        Add("Reset %ux%u %s windowed=%d", parameters.backBufferWidth, parameters.backBufferHeight,
            FormatName(parameters.autoDepthStencilFormat).c_str(), parameters.windowed ? 1 : 0);
        // Any buffer, texture or surface not yet released makes Reset fail, even if "Reset" is not
        // set to fail. The call is recorded first either way.
        if (Record().liveObjects != 0) return DEVICEERR_INVALIDCALL;
        return Result("Reset");
    }
    int GetDeviceCaps(DeviceCaps& caps) const override
    {
        caps = Record().setup.caps;
        return DEVICE_OK;
    }
    std::uint32_t GetAvailableTextureMem() const override { return Record().setup.textureMemory; }
    // The comma operator records the call first and then returns the failure result for
    // "BeginScene".
    int BeginScene() override { return Add("BeginScene"), Result("BeginScene"); }
    // EndScene is recorded but cannot be made to fail.
    int EndScene() override { return Add("EndScene"), DEVICE_OK; }
    int Present() override { return Add("Present"), Result("Present"); }
    int Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) override
    {
        Add("Clear %u %08x %g %u", flags, color, static_cast<double>(z), stencil);
        return DEVICE_OK;
    }
    int SetTransform(TransformState state, const MATRIX44& /*matrix*/) override
    {
        Add("SetTransform %u", static_cast<unsigned>(state));
        return DEVICE_OK;
    }
    int SetRenderState(RenderState state, std::uint32_t value) override
    {
        Add("SetRenderState %s %u", kRenderStateNames[static_cast<int>(state)], value);
        return DEVICE_OK;
    }
    int SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) override
    {
        Add("SetTextureStageState %u %s %u", stage, kStageStateNames[static_cast<int>(state)], value);
        return DEVICE_OK;
    }
    int SetTexture(std::uint32_t stage, DeviceTexture* texture) override
    {
        // Textures are named through the id member of TextureObject, not the ids map, so the
        // pointer is cast back to that class.
        Add("SetTexture %u %s", stage, texture != nullptr ? static_cast<TextureObject*>(texture)->id.c_str() : "null");
        return DEVICE_OK;
    }
    int SetMaterial(const DeviceMaterial& material) override
    {
        Add("SetMaterial");
        Record().material = material;
        return DEVICE_OK;
    }
    int SetLight(std::uint32_t index, const DeviceLight& light) override
    {
        Add("SetLight %u", index);
        // Stores the light by index so tests can inspect what the renderer sent; a later call with
        // the same index replaces it.
        Record().lights[index] = light;
        return DEVICE_OK;
    }
    int LightEnable(std::uint32_t index, bool enable) override
    {
        Add("LightEnable %u %d", index, enable ? 1 : 0);
        Record().lightEnabled[index] = enable;
        return DEVICE_OK;
    }
    int SetVertexShader(std::uint32_t layout) override
    {
        Add("SetVertexShader %#x", layout);
        return DEVICE_OK;
    }
    int SetStreamSource(std::uint32_t stream, DeviceVertexBuffer* buffer, std::uint32_t stride) override
    {
        Add("SetStreamSource %u %s %u", stream, IdOf(buffer).c_str(), stride);
        return DEVICE_OK;
    }
    int SetIndices(DeviceIndexBuffer* buffer, std::uint32_t baseVertexIndex) override
    {
        Add("SetIndices %s %u", IdOf(buffer).c_str(), baseVertexIndex);
        return DEVICE_OK;
    }
    int DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                             std::uint32_t startIndex, std::uint32_t primitiveCount) override
    {
        Add("DrawIndexedPrimitive %u %u %u %u %u", static_cast<unsigned>(type), minIndex, numVertices, startIndex,
            primitiveCount);
        return Result("DrawIndexedPrimitive");
    }
    int CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t layout,
                           DeviceVertexBuffer** buffer) override
    {
        Add("CreateVertexBuffer %u %#x %#x", length, usage, layout);
        *buffer = nullptr;
        // The out-pointer is already null here, so a failed creation makes no object and takes no
        // id.
        if (Record().Failing("CreateVertexBuffer")) return DEVICEERR_OUTOFVIDEOMEMORY;
        auto made = Keep(std::make_shared<VertexBuffer>());
        made->id = NextId("vb");
        made->bytes.resize(length);
        made->layout = layout;
        // Tests find a buffer's bytes by its id in this map after the renderer has written them
        // through Lock.
        Record().buffers[made->id] = made.get();
        // The key is the interface pointer, the address the renderer later passes to
        // SetStreamSource, so IdOf can find it.
        Record().ids[static_cast<DeviceVertexBuffer*>(made.get())] = made->id;
        *buffer = made.get();
        return DEVICE_OK;
    }
    int CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, DeviceFormat format,
                          DeviceIndexBuffer** buffer) override
    {
        Add("CreateIndexBuffer %u %#x %s", length, usage, FormatName(format).c_str());
        *buffer = nullptr;
        if (Record().Failing("CreateIndexBuffer")) return DEVICEERR_OUTOFVIDEOMEMORY;
        auto made = Keep(std::make_shared<IndexBuffer>());
        made->id = NextId("ib");
        made->bytes.resize(length);
        Record().buffers[made->id] = made.get();
        Record().ids[static_cast<DeviceIndexBuffer*>(made.get())] = made->id;
        *buffer = made.get();
        return DEVICE_OK;
    }
    int CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t /*usage*/,
                      DeviceFormat format, DeviceTexture** texture) override
    {
        Add("CreateTexture %u %u %u %s", width, height, levels, FormatName(format).c_str());
        *texture = nullptr;
        if (Record().Failing("CreateTexture")) return DEVICEERR_OUTOFVIDEOMEMORY;
        auto made = Keep(std::make_shared<TextureObject>(width, height, levels));
        *texture = made.get();
        return DEVICE_OK;
    }
};

class Adapter final : public GraphicsAdapter {
public:
    int GetAdapterIdentifier(AdapterIdentifier& identifier) const override
    {
        // snprintf with "%s" cuts each name to fit the fixed-size field and always ends it with a
        // terminator.
        std::snprintf(identifier.driver, sizeof identifier.driver, "%s", "recording");
        std::snprintf(identifier.description, sizeof identifier.description, "%s", "Recording");
        identifier.driverVersion = 0x0006000E00000003ull;  // 6.14.0.3
        return DEVICE_OK;
    }
    int GetAdapterDisplayMode(DisplayMode& mode) const override
    {
        mode = Record().setup.desktop;
        return DEVICE_OK;
    }
    std::uint32_t GetAdapterModeCount() const override
    {
        return static_cast<std::uint32_t>(Record().setup.modes.size());
    }
    int EnumAdapterModes(std::uint32_t index, DisplayMode& mode) const override
    {
        // Only indexes below GetAdapterModeCount succeed.
        if (index >= Record().setup.modes.size()) return DEVICEERR_INVALIDCALL;
        mode = Record().setup.modes[index];
        return DEVICE_OK;
    }
    int CheckDeviceType(DeviceFormat, DeviceFormat, bool) const override { return DEVICE_OK; }
    int CheckDeviceFormat(DeviceFormat, std::uint32_t, ResourceType, DeviceFormat checkFormat) const override
    {
        // Only the format being checked matters: formats in depthFormats are available for every
        // usage and resource type, all others are not.
        return Record().setup.depthFormats.count(checkFormat) != 0 ? DEVICE_OK : DEVICEERR_NOTAVAILABLE;
    }
    int CheckDepthStencilMatch(DeviceFormat, DeviceFormat, DeviceFormat) const override { return DEVICE_OK; }
    int GetDeviceCaps(DeviceCaps& caps) const override
    {
        caps = Record().setup.caps;
        return DEVICE_OK;
    }
    int CreateDevice(std::uint32_t behaviorFlags, const PresentParameters& parameters,
                     GraphicsDevice** device) override
    {
        Add("CreateDevice %#x %ux%u %s %s windowed=%d", behaviorFlags, parameters.backBufferWidth,
            parameters.backBufferHeight, FormatName(parameters.backBufferFormat).c_str(),
            FormatName(parameters.autoDepthStencilFormat).c_str(), parameters.windowed ? 1 : 0);
        *device = nullptr;
        // Tests set createDeviceResult to make device creation fail with a chosen code; the call
        // is recorded either way.
        if (Record().setup.createDeviceResult != DEVICE_OK) return Record().setup.createDeviceResult;
        *device = new Device();
        return DEVICE_OK;
    }
};

} // namespace

// A function-local static, made on first use and shared by every adapter, device and test in the
// process.
DeviceRecord& Record()
{
    static DeviceRecord s_record;
    return s_record;
}

std::vector<std::string> DeviceRecord::Only(const std::vector<std::string>& prefixes) const
{
    std::vector<std::string> kept;
    for (const std::string& call : calls) {
        for (const std::string& prefix : prefixes) {
            // rfind from position 0 only matches at the start, so this is a prefix test; the break
            // keeps a call once even if several prefixes match.
            if (call.rfind(prefix, 0) == 0) {
                kept.push_back(call);
                break;
            }
        }
    }
    return kept;
}

std::string FormatName(DeviceFormat format)
{
    static const char* const kNames[] = {"Unknown", "X8R8G8B8", "A8R8G8B8", "R8G8B8",  "R5G6B5", "D16",
                                         "D15S1",   "D24X8",    "D24S8",    "D24X4S4", "D32",    "Index16"};
    const auto index = static_cast<std::size_t>(format);
    // Formats past the table print as "?".
    return index < std::size(kNames) ? kNames[index] : "?";
}

Direct3DRenderer::DeviceServices RecordingServices()
{
    Direct3DRenderer::DeviceServices services;
    services.createAdapter = []() -> GraphicsAdapter* {
        Add("Direct3DCreate8");
        // The creation line is recorded even when adapterMissing makes creation return null.
        return Record().setup.adapterMissing ? nullptr : new Adapter();
    };
    services.loadSurface = [](DeviceSurface* surface, const std::uint32_t*, std::uint32_t pitch, std::uint32_t width,
                              std::uint32_t height) {
        // The pixel data is ignored; only the sizes and pitch are recorded.
        Add("LoadSurface %ux%u from %ux%u pitch %u", surface->Width(), surface->Height(), width, height, pitch);
        return Result("LoadSurface");
    };
    return services;
}
