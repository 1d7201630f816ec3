/*
 * Runs a rendering backend over an adapter and graphics device supplied through DeviceServices.
 * resetDevice builds or resets the device in a fixed order: adapter, desktop format, present
 * parameters (windowed, or the first matching fullscreen mode), vertex processing, depth/stencil
 * format, then create or reset. After that it forgets cached bindings, scales textures to the
 * available memory and picks a fog method. Static primitive infos get their own vertex and index
 * buffers, made once and split into pieces when they exceed the renderer's per-call limit. Dynamic
 * infos are copied on each draw into a per-format vertex ring and one shared index ring. Texture
 * entries live in m_textures and are recognised by pointer. The state setters translate engine
 * enums into device states and count them in the renderer's statistics.
 */
#include "render/Direct3DRenderer.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Log.h"
#include "script/EngineServices.h"
#include "device/SoftwareAdapter.h"
#include "platform/Window.h"
#include "render/DisplayDefaults.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "render/StaticSplit.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Divisor for the linear attenuation term: a point light with range 100 gets attenuation1 = 1 /
// (100 × 0.075) ≈ 0.133, so a longer range fades more slowly.
constexpr float kAttenuationScale = 0.075f;
// Pi over 180; setSpotLight uses it to turn cone angles given in degrees into radians.
constexpr float kDegreesToRadians = 0.017453292f;
// Every index buffer here holds 16-bit indices, so an index count becomes a byte count by
// multiplying by 2: 3000 indices take 6000 bytes.
constexpr std::uint32_t kIndexSize = 2;
// Used when a ring slot follows data that earlier draws may still read; the discard flags below
// are used when the ring starts over and the old contents can be thrown away.
constexpr std::uint32_t kLockFlagsAppend = LockFlags::NOOVERWRITE | LockFlags::NOSYSLOCK;
constexpr std::uint32_t kLockFlagsDiscard = LockFlags::DISCARD | LockFlags::NOSYSLOCK;
// Thresholds for ScaleTexturesToMemory. Memory at or above the first scales nothing, memory below
// it caps textures at 256, and memory below the second also halves them with a cap of 128.
constexpr std::uint32_t kTextureMemoryForMax256 = 45000000;
constexpr std::uint32_t kTextureMemoryForHalf = 16000000;

namespace ClearFlags {
// Bits that ClearBuffers combines, one for each buffer to clear.
enum : std::uint32_t { TARGET = 1, ZBUFFER = 2, STENCIL = 4 };
} // namespace ClearFlags

// Limits a colour component to the range 0 to 1.
float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// x 255 truncated toward zero; NaN counts as 0.
std::uint32_t ToByte(float component)
{
    // The test is false for NaN and for negatives, so both become 0 before std::clamp sees them.
    // For example 0.5 gives 127.5, which truncates to 127, and 2.0 gives 255.
    const float clamped = component > 0.0f ? Clamp01(component) : 0.0f;
    return static_cast<std::uint32_t>(clamped * 255.0f);
}

// Maps each engine vertex flag to its device layout bit; flags without a counterpart are dropped.
// The result serves both as the buffer layout and as the value useShader sends.
std::uint32_t LayoutOfFlags(std::uint32_t flags)
{
    std::uint32_t layout = 0;
    if ((flags & VertexFlags::POSITION) != 0) layout |= VertexLayout::XYZ;
    if ((flags & VertexFlags::SCREEN_POSITION) != 0) layout |= VertexLayout::XYZRHW;
    if ((flags & VertexFlags::NORMAL) != 0) layout |= VertexLayout::NORMAL;
    if ((flags & VertexFlags::COLOR) != 0) layout |= VertexLayout::DIFFUSE;
    if ((flags & VertexFlags::TEXCOORD1) != 0) layout |= VertexLayout::TEX1;
    if ((flags & VertexFlags::TEXCOORD2) != 0) layout |= VertexLayout::TEX2;
    return layout;
}

// Returns false for types the device path cannot draw and leaves out untouched; both draw paths
// then return 0 instead of drawing.
bool DevicePrimitiveType(PRIMITIVE_TYPE type, PrimitiveType& out)
{
    switch (type) {
    case PRIMITIVE_TRIANGLELIST: out = PrimitiveType::TriangleList; return true;
    case PRIMITIVE_TRIANGLESTRIP: out = PrimitiveType::TriangleStrip; return true;
    case PRIMITIVE_LINELIST: out = PrimitiveType::LineList; return true;
    }
    return false;
}

// Blend modes without a mapping fall back to One.
Blend DeviceBlend(BLEND_MODE mode)
{
    switch (mode) {
    case BlendModes::ONE: return Blend::One;
    case BlendModes::ZERO: return Blend::Zero;
    case BlendModes::SRCCOLOR: return Blend::SrcColor;
    case BlendModes::SRCALPHA: return Blend::SrcAlpha;
    case BlendModes::INVSRCCOLOR: return Blend::InvSrcColor;
    case BlendModes::INVSRCALPHA: return Blend::InvSrcAlpha;
    case BlendModes::INVDESTCOLOR: return Blend::InvDestColor;
    }
    return Blend::One;
}

// Unknown ops become Modulate. SELECT picks the first argument, which initRenderStates sets to the
// texture on every stage.
TextureOp DeviceTextureOp(TEXTURE_OP op)
{
    switch (op) {
    case TextureOps::DISABLE: return TextureOp::Disable;
    case TextureOps::SELECT: return TextureOp::SelectArg1;
    case TextureOps::MOD: return TextureOp::Modulate;
    case TextureOps::ADD: return TextureOp::Add;
    }
    return TextureOp::Modulate;
}

// Device enums are passed to render and stage states as raw 32-bit values.
template <typename ENUM>
std::uint32_t Value(ENUM value)
{
    return static_cast<std::uint32_t>(value);
}

// Any non-zero int becomes 1, the value the device's boolean states expect.
std::uint32_t Bool(int on) { return on != 0 ? 1 : 0; }

// Light colours ignore the input alpha and always carry 0.
DeviceColor LightColor(const VECTOR4& color) { return DeviceColor{color.x, color.y, color.z, 0.0f}; }

// The light's colour pulled towards white by the specular factor.
DeviceColor SpecularColor(const VECTOR4& color, float factor)
{
    // Each channel moves toward 1 by the factor: a channel of 0.2 with factor 0.5 gives 0.2 + 0.8
    // × 0.5 = 0.6. A factor of 0 keeps the colour and a factor of 1 gives white.
    return DeviceColor{color.x + (1.0f - color.x) * factor, color.y + (1.0f - color.y) * factor,
                       color.z + (1.0f - color.z) * factor, 0.0f};
}

DeviceColor MaterialColor(const VECTOR4& color, float alpha) { return DeviceColor{color.x, color.y, color.z, alpha}; }

DeviceVector Vector(const VECTOR3& v) { return DeviceVector{v.x, v.y, v.z}; }

// Turns the create-device result into a log message; codes not listed share one message.
const char* CreateDeviceFailure(int result)
{
    switch (result) {
    case DEVICEERR_OUTOFVIDEOMEMORY: return "CreateDevice - OUT OF VIDEO MEMORY";
    case DEVICEERR_NOTAVAILABLE: return "CreateDevice - NOT AVAILABLE";
    case DEVICEERR_INVALIDCALL: return "CreateDevice - INVALID CALL";
    default: return "CreateDevice - UNKNOWN";
    }
}

// Accepts only formats with 8 bits per channel; chooseFullscreenMode relaxes this when 16-bit
// colour is requested.
bool IsFullscreenFormat(DeviceFormat format)
{
    return format == DeviceFormat::X8R8G8B8 || format == DeviceFormat::A8R8G8B8 || format == DeviceFormat::R8G8B8;
}

// Whether a back buffer and its depth/stencil buffer stay within the device's limits.
bool BackBufferFits(const PresentParameters& parameters)
{
    // The sides are widened to 64 bits so that width × height × bytes per pixel cannot overflow in
    // the budget check.
    const std::uint64_t width = parameters.backBufferWidth;
    const std::uint64_t height = parameters.backBufferHeight;
    if (width > Direct3DRenderer::kLargestBackBufferSide || height > Direct3DRenderer::kLargestBackBufferSide)
        return false;
    const int depthBits = DepthBitsOf(parameters.autoDepthStencilFormat);
    const int stencilBits = StencilBitsOf(parameters.autoDepthStencilFormat);
    // Four colour bytes plus the depth and stencil bits, rounded up to whole bytes. A format with
    // 24 depth and 8 stencil bits gives 4 + 39/8 = 8 bytes per pixel, and one with 15 depth and 1
    // stencil bit gives 4 + 2 = 6.
    const std::uint64_t bytesPerPixel = 4 + static_cast<std::uint64_t>(depthBits + stencilBits + 7) / 8;
    // With 8 bytes per pixel, a 1024 × 768 back buffer needs 6291456 bytes of the budget.
    return width * height * bytesPerPixel <= Direct3DRenderer::kBackBufferBudget;
}

} // namespace

// Hands the caller a new backend that it must delete.
RenderBackend* CreateDirect3DBackend() { return new Direct3DRenderer(); }

// Bundles the adapter factory and the surface loader. If either is empty, resetDevice or
// fillTextureLevels reports a failure instead of calling it.
Direct3DRenderer::DeviceServices Direct3DRenderer::SoftwareServices()
{
    DeviceServices services;
    services.createAdapter = CreateSoftwareAdapter;
    services.loadSurface = LoadSurfaceFromMemory;
    return services;
}

Direct3DRenderer::Direct3DRenderer(DeviceServices services) : m_services(std::move(services)) {}

Direct3DRenderer::~Direct3DRenderer()
{
    // Closes only when a device or adapter was ever made, so a backend that never started leaves
    // its window untouched.
    if (m_device != nullptr || m_adapter != nullptr) closeDevice();
}

// Reaches the window through the owning renderer; returns null when no renderer is attached.
Window* Direct3DRenderer::window() const { return renderer() != nullptr ? renderer()->GetWindow() : nullptr; }

// --- Device cycle ---------------------------------------------------------------------------

ERROR_CODE Direct3DRenderer::resetDevice()
{
    // Every later step reads the window's surface and size, so a missing window stops the reset
    // before anything is created.
    if (window() == nullptr) return BaseError(ERROR_FAILED, "renderer requires a window");
    // The adapter is created once and kept across resets; only closeDevice drops it.
    if (m_adapter == nullptr) {
        m_adapter.reset(m_services.createAdapter ? m_services.createAdapter() : nullptr);
        if (m_adapter == nullptr) return BaseError(ERROR_FAILED, "Direct3DCreate8 failed");
    }
    // The desktop format becomes the windowed back-buffer format. If the query fails it stays
    // Unknown and is asked for again on the next reset.
    if (m_desktopFormat == DeviceFormat::Unknown) {
        DisplayMode mode{};
        if (m_adapter->GetAdapterDisplayMode(mode) == DEVICE_OK) m_desktopFormat = mode.format;
    }
    PresentParameters parameters;
    // Each step runs only if all earlier ones succeeded. chooseDepthStencil needs the back-buffer
    // format from here and reads the hardware setting that chooseVertexProcessing stores in the
    // renderer.
    ERROR_CODE result = fillPresentParameters(parameters);
    std::uint32_t behaviorFlags = 0;
    if (result == ERROR_NONE) result = chooseVertexProcessing(behaviorFlags);
    if (result == ERROR_NONE) result = chooseDepthStencil(parameters);
    if (result == ERROR_NONE) result = createOrResetDevice(behaviorFlags, parameters);
    // Any failure puts the display back into windowed mode, so a failed reset never leaves the
    // screen switched.
    if (result != ERROR_NONE) leaveFullscreen();
    return result;
}

ERROR_CODE Direct3DRenderer::fillPresentParameters(PresentParameters& parameters)
{
    // target is not null here, because resetDevice returned early without a window.
    Window* target = window();
    const DisplaySettings defaults = DisplayDefaults::Get();
    parameters.backBufferCount = 1;
    parameters.enableAutoDepthStencil = true;
    parameters.deviceWindow = target->GetSoftwareSurface();
    // In windowed mode the back buffer takes the window's size and the desktop format.
    // leaveFullscreen first undoes a fullscreen switch from an earlier reset.
    if (defaults.fullscreen == 0) {
        leaveFullscreen();
        parameters.windowed = true;
        parameters.backBufferWidth = target->Width();
        parameters.backBufferHeight = target->Height();
        parameters.backBufferFormat = m_desktopFormat;
        return ERROR_NONE;
    }
    // A window that cannot cover the screen (a child or transient window) is refused here.
    if (target->EnterFullscreen(defaults.width, defaults.height) == 0)
        return BaseError(ERROR_FAILED, "fullscreen not supported in a window that is not top-most");
    // The flag is set before the mode search, so a failed search is undone by resetDevice's call
    // to leaveFullscreen.
    m_fullscreen = true;
    parameters.windowed = false;
    return chooseFullscreenMode(parameters);
}

ERROR_CODE Direct3DRenderer::chooseFullscreenMode(PresentParameters& parameters) const
{
    const DisplaySettings& defaults = DisplayDefaults::Get();
    // Takes the first mode with exactly the requested size, an accepted format, and device support
    // for that format as both display and back buffer. When several modes match, the adapter's
    // enumeration order decides.
    const std::uint32_t count = m_adapter->GetAdapterModeCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        DisplayMode mode{};
        if (m_adapter->EnumAdapterModes(index, mode) != DEVICE_OK) continue;
        if (mode.width != defaults.width || mode.height != defaults.height) continue;
        // A request for 16-bit colour accepts any format; deeper requests accept only the
        // 8-bit-per-channel formats.
        if (defaults.colorBits != 16 && !IsFullscreenFormat(mode.format)) continue;
        if (m_adapter->CheckDeviceType(mode.format, mode.format, false) != DEVICE_OK) continue;
        parameters.backBufferWidth = mode.width;
        parameters.backBufferHeight = mode.height;
        parameters.backBufferFormat = mode.format;
        return ERROR_NONE;
    }
    return BaseError(ERROR_FAILED, "adapter does not support the requested resolution/color mode");
}

ERROR_CODE Direct3DRenderer::chooseVertexProcessing(std::uint32_t& behaviorFlags)
{
    // The capabilities come from the adapter, because no device exists yet on the first reset.
    DeviceCaps caps{};
    m_adapter->GetDeviceCaps(caps);
    Renderer* owner = renderer();
    std::uint32_t maximum = owner->GetMaxPrimitivesPerCall();
    const char* name = "software";
    int hardware = 0;
    // Software processing is the default; hardware processing is used when the device reports
    // transform and lighting, with pure-device mode added if that is offered too.
    behaviorFlags = DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING;
    // The primitive limit can only go down here. For example, a renderer limit of 65535 and a
    // device limit of 10000 give 10000, which is logged.
    if ((caps.devCaps & DeviceCapsFlags::HWTRANSFORMANDLIGHT) != 0) {
        behaviorFlags = DeviceCreateFlags::HARDWARE_VERTEXPROCESSING;
        name = "hardware";
        hardware = 1;
        if ((caps.devCaps & DeviceCapsFlags::PUREDEVICE) != 0) {
            behaviorFlags |= DeviceCreateFlags::PUREDEVICE;
            name = "hardware (pure)";
        }
        // A device that reports no limit keeps the renderer's.
        if (caps.maxPrimitiveCount != 0 && caps.maxPrimitiveCount < maximum) {
            maximum = caps.maxPrimitiveCount;
            Vek::Log::Message(Vek::LOG_LOW, "max primitives per call: %u\n", maximum);
        }
    }
    Vek::Log::Message(Vek::LOG_LOW, "creating a %s VP device...\n", name);
    // Keeps the renderer's current stencil setting; chooseDepthStencil replaces it once the format
    // is known.
    owner->SetDeviceCapabilities(owner->HasStencilBuffer(), hardware, maximum);
    return ERROR_NONE;
}

ERROR_CODE Direct3DRenderer::chooseDepthStencil(PresentParameters& parameters)
{
    Renderer* owner = renderer();
    const int hardware = owner->IsHardwareVertexProcessing();
    DisplaySettings defaults = DisplayDefaults::Get();
    EngineServices* engine = EngineServices::Instance();
    // With feature scaling on and software vertex processing, the stencil request is dropped. It
    // is dropped for this reset and in the stored defaults, so later resets also start without it.
    const bool stencilDropped = engine != nullptr && engine->GetAutoFeatureScaling() != 0 && hardware == 0;
    if (stencilDropped) {
        defaults.stencilBits = 0;
        DisplayDefaults::Set(defaults.fullscreen, 0, 0, defaults.colorBits, defaults.depthBits, 0);
    }
    DeviceFormat format = DeviceFormat::Unknown;
    // The requested depth and stencil are tried first. If none fits, the stencil is given up, in
    // the stored defaults as well, and only depth is searched.
    if (!findDepthStencilFormat(defaults.depthBits, defaults.stencilBits, parameters.backBufferFormat, format)) {
        // The error is logged without returning, and the search continues without stencil.
        BaseError(ERROR_FAILED, "adapter does not support the requested depth/stencil mode");
        Vek::Log::Message(Vek::LOG_LOW, "\tattempting to find depth mode without stencil support...\n");
        defaults.stencilBits = 0;
        DisplayDefaults::Set(defaults.fullscreen, 0, 0, defaults.colorBits, defaults.depthBits, 0);
        if (!findDepthStencilFormat(defaults.depthBits, 0, parameters.backBufferFormat, format))
            return BaseError(ERROR_FAILED, "adapter does not support the requested depth mode");
    }
    if (stencilDropped) Vek::Log::Message(Vek::LOG_LOW, "disabled stencil buffer support!\n");
    parameters.autoDepthStencilFormat = format;
    // Stencil clearing follows the format actually chosen. With 15 depth bits and no stencil
    // requested, the first wanted candidate with stencil bits can still be picked, and it is then
    // cleared.
    owner->SetClearStencil(StencilBitsOf(format) > 0 ? 1 : 0);
    // The renderer's stencil capability follows the request rather than the chosen format.
    owner->SetDeviceCapabilities(defaults.stencilBits != 0 ? 1 : 0, hardware, owner->GetMaxPrimitivesPerCall());
    return ERROR_NONE;
}

bool Direct3DRenderer::depthFormatFits(DeviceFormat backBuffer, DeviceFormat candidate) const
{
    // A candidate must be usable as a depth/stencil surface with this back-buffer format and must
    // also match it as the render target.
    return m_adapter->CheckDeviceFormat(backBuffer, DeviceUsage::DEPTHSTENCIL, ResourceType::Surface, candidate) ==
               DEVICE_OK &&
           m_adapter->CheckDepthStencilMatch(backBuffer, backBuffer, candidate) == DEVICE_OK;
}

// The candidates in order of preference for depthBits of depth and stencilBits of stencil.
bool Direct3DRenderer::findDepthStencilFormat(unsigned depthBits, unsigned stencilBits, DeviceFormat backBuffer,
                                              DeviceFormat& format) const
{
    struct Candidate {
        DeviceFormat format;
        bool wanted;
    };
    // wanted marks the formats that hold at least the requested bits, and the first wanted one the
    // adapter accepts is used. For 16 depth bits and no stencil, D16 is tried first and D15S1 is
    // skipped. For 24 depth and 8 stencil bits, only D24S8 qualifies.
    const Candidate candidates[] = {
        {DeviceFormat::D16, depthBits <= 16 && stencilBits == 0},
        {DeviceFormat::D15S1, depthBits <= 15 && stencilBits <= 1},
        {DeviceFormat::D24X8, depthBits <= 24 && stencilBits == 0},
        {DeviceFormat::D24S8, depthBits <= 24 && stencilBits <= 8},
        {DeviceFormat::D24X4S4, depthBits <= 24 && stencilBits <= 4},
        {DeviceFormat::D32, depthBits <= 32 && stencilBits == 0},
    };
    for (const Candidate& candidate : candidates) {
        if (candidate.wanted && depthFormatFits(backBuffer, candidate.format)) {
            format = candidate.format;
            return true;
        }
    }
    return false;
}

ERROR_CODE Direct3DRenderer::createOrResetDevice(std::uint32_t behaviorFlags, const PresentParameters& parameters)
{
    // A back buffer over the limits counts as out of video memory, and the device is never asked
    // to create it.
    const bool fits = BackBufferFits(parameters);
    // The device is created only once; later resets only call Reset on it.
    if (m_device == nullptr) {
        GraphicsDevice* device = nullptr;
        const int result = fits ? m_adapter->CreateDevice(behaviorFlags, parameters, &device)
                                : static_cast<int>(DEVICEERR_OUTOFVIDEOMEMORY);
        if (result != DEVICE_OK || device == nullptr) {
            // A success code that still yields no device is reported as an invalid call.
            BaseError(ERROR_FAILED, "%s", CreateDeviceFailure(result != DEVICE_OK ? result : DEVICEERR_INVALIDCALL));
            return BaseError(ERROR_FAILED, "could not create D3D device");
        }
        m_device.reset(device);
    }
    // Reset runs even right after creation. A back buffer that does not fit also fails here when
    // the device already exists.
    if (!fits || m_device->Reset(parameters) != DEVICE_OK) return BaseError(ERROR_FAILED, "could not reset D3D device");
    // The cached bindings described the device before the reset, so they are cleared and the next
    // draws rebind everything.
    forgetCaches();
    ScaleTexturesToMemory();
    // A fullscreen mode can differ from the window's earlier size, so both sides are told the
    // mode's dimensions.
    if (!parameters.windowed) {
        // The window's and the renderer's view of the size; the engine's own WindowResized
        // would reactivate the renderer and reset the device again from here.
        window()->WindowResized(static_cast<int>(parameters.backBufferWidth),
                                static_cast<int>(parameters.backBufferHeight));
        renderer()->WindowResized(static_cast<int>(parameters.backBufferWidth),
                                  static_cast<int>(parameters.backBufferHeight));
    }
    // The fog method depends on the capabilities of the device just reset, so it is chosen last.
    chooseFogMethod();
    return ERROR_NONE;
}

void Direct3DRenderer::chooseFogMethod()
{
    DeviceCaps caps{};
    m_device->GetDeviceCaps(caps);
    const std::uint32_t raster = caps.rasterCaps;
    // Preference order: table fog together with w-based fog, then range-based vertex fog, then no
    // fog. Colour and range come later from applyFog.
    if ((raster & RasterCapsFlags::WFOG) != 0 && (raster & RasterCapsFlags::FOGTABLE) != 0) {
        renderState(RenderState::FogVertexMode, Value(FogMode::None));
        renderState(RenderState::FogTableMode, Value(FogMode::Linear));
        Vek::Log::Message(Vek::LOG_MEDIUM, "Direct3DRenderer using w-fog...\n");
    } else if ((raster & RasterCapsFlags::FOGVERTEX) != 0) {
        renderState(RenderState::FogVertexMode, Value(FogMode::Linear));
        renderState(RenderState::RangeFogEnable, 1);
        renderState(RenderState::FogTableMode, Value(FogMode::None));
        Vek::Log::Message(Vek::LOG_MEDIUM, "Direct3DRenderer using vertex-fog...\n");
    } else {
        renderState(RenderState::FogVertexMode, Value(FogMode::None));
        renderState(RenderState::FogTableMode, Value(FogMode::None));
        Vek::Log::Message(Vek::LOG_MEDIUM, "Direct3DRenderer has no fog support...!\n");
    }
}

void Direct3DRenderer::ScaleTexturesToMemory()
{
    EngineServices* engine = EngineServices::Instance();
    // This is a no-op without a device, without engine services, or with automatic feature scaling
    // turned off.
    if (m_device == nullptr || engine == nullptr || engine->GetAutoFeatureScaling() == 0) return;
    const std::uint32_t memory = m_device->GetAvailableTextureMem();
    // For example, 20000000 bytes is below the first threshold, so textures get the 256 cap. It is
    // still at or above the second threshold, so the method returns before halving.
    if (memory >= kTextureMemoryForMax256) return;
    ImageFile::SetScaling(1.0f, 256);
    Vek::Log::Message(Vek::LOG_LOW, "scaling textures (max 256)\n");
    if (memory >= kTextureMemoryForHalf) return;
    ImageFile::SetScaling(0.5f, 128);
    Vek::Log::Message(Vek::LOG_LOW, "scaling textures by 50%% (max 128)\n");
}

void Direct3DRenderer::leaveFullscreen()
{
    // Repeated calls do nothing; the flag is cleared before the window call.
    if (!m_fullscreen) return;
    m_fullscreen = false;
    // The window can already be gone, for example during destruction.
    if (Window* target = window()) target->LeaveFullscreen(0, 0);
}

void Direct3DRenderer::forgetCaches()
{
    // Zeroed caches make the next useStream and useShader issue their device calls. Clearing
    // m_lastUpload stops a later pass from redrawing data from an older upload.
    m_streamCache = nullptr;
    m_streamStride = 0;
    m_shaderCache = 0;
    m_indexCache = nullptr;
    m_indexBaseCache = 0;
    m_lastUpload = DynamicUpload{};
}

void Direct3DRenderer::releaseDevice()
{
    // The device unbinds every stream, index buffer and texture stage before those objects are
    // released.
    if (m_device != nullptr) {
        // The device must hold nothing that is released below.
        m_device->SetStreamSource(0, nullptr, 0);
        m_device->SetIndices(nullptr, 0);
        for (std::uint32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) m_device->SetTexture(stage, nullptr);
    }
    for (DynamicVertexBuffer& dynamic : m_dynamicVertices) {
        if (dynamic.buffer != nullptr) dynamic.buffer->Release();
        dynamic.buffer = nullptr;
        // Resetting the rings makes newly created buffers start at a discarding slot.
        dynamic.ring.Reset();
    }
    if (m_dynamicIndices != nullptr) m_dynamicIndices->Release();
    m_dynamicIndices = nullptr;
    m_indexRing.Reset();
    // The entries themselves stay, with only their device textures released. Texture handles
    // therefore still point at owned entries, and CreateTexture refills them.
    for (const std::unique_ptr<RendererTextureD3D>& entry : m_textures) entry->Release();
    m_primitives->ReleaseAll();
    forgetCaches();
}

ERROR_CODE Direct3DRenderer::closeDevice()
{
    // Resources go first, then the device, then the adapter, and last the switch back to windowed
    // mode.
    releaseDevice();
    m_device.reset();
    m_adapter.reset();
    leaveFullscreen();
    return ERROR_NONE;
}

void Direct3DRenderer::registerVertexFormats()
{
    for (int format = 0; format < VERTEX_FORMAT_COUNT; ++format)
        m_formats[format] = GetVertexFormatDescriptor(static_cast<VERTEX_FORMAT>(format));
}

// Creates only the buffers that are missing, so calling it again keeps existing ones. There is one
// write-only dynamic vertex buffer per format, sized kDynamicVertexCapacity vertices of that
// format, plus one shared index buffer.
void Direct3DRenderer::createDynamicBuffers()
{
    if (m_device == nullptr) return;
    const std::uint32_t usage = DeviceUsage::WRITEONLY | DeviceUsage::DYNAMIC;
    for (int format = 0; format < VERTEX_FORMAT_COUNT; ++format) {
        DynamicVertexBuffer& dynamic = m_dynamicVertices[format];
        // A format whose buffer stays null is later refused by drawDynamicPrimitives, which then
        // returns 0.
        if (dynamic.buffer != nullptr) continue;
        const VertexFormatDescriptor& descriptor = m_formats[format];
        m_device->CreateVertexBuffer(descriptor.vertexSize * kDynamicVertexCapacity, usage,
                                     LayoutOfFlags(descriptor.flags), &dynamic.buffer);
        dynamic.ring.Reset();
    }
    if (m_dynamicIndices == nullptr) {
        m_device->CreateIndexBuffer(kDynamicIndexCapacity * kIndexSize, usage, DeviceFormat::Index16,
                                    &m_dynamicIndices);
        m_indexRing.Reset();
    }
}

void Direct3DRenderer::LogAdapterInfo()
{
    AdapterIdentifier identifier{};
    if (m_adapter == nullptr || m_adapter->GetAdapterIdentifier(identifier) != DEVICE_OK) return;
    // The fixed-size strings are terminated in place in case the adapter filled them completely.
    identifier.description[sizeof identifier.description - 1] = '\0';
    identifier.driver[sizeof identifier.driver - 1] = '\0';
    // The version packs four 16-bit parts, highest first: 0x0006000E00010234 prints as 6.14.1.564.
    const std::uint64_t version = identifier.driverVersion;
    Vek::Log::Message(Vek::LOG_LOW, "VIDEOCARD: %s chipset (driver: %s, version: %d.%d.%d.%d)\n",
                      identifier.description, identifier.driver, static_cast<int>((version >> 48) & 0xFFFF),
                      static_cast<int>((version >> 32) & 0xFFFF), static_cast<int>((version >> 16) & 0xFFFF),
                      static_cast<int>(version & 0xFFFF));
    // Reported in units of 1000000 bytes, with the remainder truncated.
    if (m_device != nullptr)
        Vek::Log::Message(Vek::LOG_LOW, "VIDEO MEMORY: %dMB\n",
                          static_cast<int>(m_device->GetAvailableTextureMem() / 1000000));
}

// --- The frame ------------------------------------------------------------------------------

void Direct3DRenderer::ClearBuffers(int color, int depth, int stencil)
{
    if (m_device == nullptr) return;
    std::uint32_t flags = 0;
    if (color != 0) flags |= ClearFlags::TARGET;
    if (depth != 0) flags |= ClearFlags::ZBUFFER;
    if (stencil != 0) flags |= ClearFlags::STENCIL;
    // The clear colour is packed by ColorToVertexColor; depth is cleared to 1.0 and stencil to 0.
    const VECTOR4& clear = renderer()->ClearColor();
    m_device->Clear(flags, ColorToVertexColor(clear.x, clear.y, clear.z, clear.w), 1.0f, 0);
}

// Returns 1 only when a device exists and starts the scene; EndScene and Present need a matching
// successful BeginScene.
int Direct3DRenderer::BeginScene() { return m_device != nullptr && m_device->BeginScene() == DEVICE_OK ? 1 : 0; }

void Direct3DRenderer::EndScene()
{
    if (m_device != nullptr) m_device->EndScene();
}

int Direct3DRenderer::Present() { return m_device != nullptr && m_device->Present() == DEVICE_OK ? 1 : 0; }

// --- Textures -------------------------------------------------------------------------------

RendererTextureD3D* Direct3DRenderer::ownedEntry(void* handle) const
{
    // A handle counts only if it equals an entry this backend owns. A foreign or stale pointer
    // yields null without being dereferenced, and the search is linear over m_textures.
    if (handle == nullptr) return nullptr;
    for (const std::unique_ptr<RendererTextureD3D>& entry : m_textures) {
        if (entry.get() == handle) return entry.get();
    }
    return nullptr;
}

ERROR_CODE Direct3DRenderer::CreateTexture(Texture* texture)
{
    // A texture made again keeps its entry: its former device texture is released once.
    RendererTextureD3D* entry = ownedEntry(texture->deviceTexture);
    if (entry == nullptr) {
        m_textures.push_back(std::make_unique<RendererTextureD3D>());
        entry = m_textures.back().get();
    }
    // The old device texture is released before any check, so a failed remake leaves the entry
    // empty rather than holding stale pixels.
    entry->Release();
    texture->deviceTexture = entry;
    // The pixels must hold width × height × 4 elements: a 64 × 32 texture needs at least 8192. A
    // zero side fails as well.
    const std::size_t size = static_cast<std::size_t>(texture->width) * texture->height * 4;
    if (m_device == nullptr || texture->width == 0 || texture->height == 0 || texture->pixels.size() < size)
        return BaseError(ERROR_FAILED, "could not create %s specific texture", ClassName());
    // The level count passed is 0 when mipmaps and filtering are both on, and 1 otherwise.
    // fillTextureLevels fills however many levels the device then reports.
    const bool mipmapped = texture->mipmaps != 0 && (texture->propertyFlags & TextureProperties::FILTERS) != 0;
    DeviceTexture* created = nullptr;
    if (m_device->CreateTexture(texture->width, texture->height, mipmapped ? 0 : 1, 0, DeviceFormat::A8R8G8B8,
                                &created) != DEVICE_OK ||
        created == nullptr)
        return BaseError(ERROR_FAILED, "could not create %s specific texture", ClassName());
    if (fillTextureLevels(created, *texture) != ERROR_NONE) {
        created->Release();
        return BaseError(ERROR_FAILED, "could not create %s specific texture", ClassName());
    }
    entry->texture = created;
    return ERROR_NONE;
}

// Every level is filtered down from the full picture.
ERROR_CODE Direct3DRenderer::fillTextureLevels(DeviceTexture* texture, const Texture& source)
{
    // Copies the top-level image into 32-bit storage that every level loads from.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(source.width) * source.height);
    std::memcpy(pixels.data(), source.pixels.data(), pixels.size() * sizeof(std::uint32_t));
    const std::uint32_t levels = texture->GetLevelCount();
    for (std::uint32_t level = 0; level < levels; ++level) {
        DeviceSurface* surface = nullptr;
        if (texture->GetSurfaceLevel(level, &surface) != DEVICE_OK || surface == nullptr) return ERROR_FAILED;
        // Each level gets the full image with a pitch of width × 4 bytes, so a 64-wide texture has
        // a pitch of 256.
        const int result = m_services.loadSurface
                               ? m_services.loadSurface(surface, pixels.data(), source.width * 4, source.width,
                                                        source.height)
                               : static_cast<int>(DEVICEERR_NOTAVAILABLE);
        // The surface is released before the result is checked, so it is freed on failure too.
        surface->Release();
        if (result != DEVICE_OK) return ERROR_FAILED;
    }
    return ERROR_NONE;
}

void Direct3DRenderer::bindTexture(int stage)
{
    if (m_device == nullptr || stage < 0 || stage >= TEXTURE_STAGE_COUNT) return;
    Texture* texture = renderer()->StageTexture(stage);
    // A texture whose handle this backend does not own binds nothing, and the stage draws without
    // a texture.
    const RendererTextureD3D* entry = texture != nullptr ? ownedEntry(texture->GetDeviceTexture()) : nullptr;
    m_device->SetTexture(static_cast<std::uint32_t>(stage), entry != nullptr ? entry->texture : nullptr);
}

// --- Static primitive infos -----------------------------------------------------------------

ERROR_CODE Direct3DRenderer::CreateRendererPrimitiveInfo(PrimitiveInfo* info)
{
    // Only static infos with vertices and indices get device buffers. Others return success and
    // draw through the dynamic path.
    if (info == nullptr || info->isStatic == 0) return ERROR_NONE;
    if (m_device == nullptr || info->vertexArray == nullptr || info->indices == nullptr) return ERROR_NONE;
    auto* data = static_cast<RendererPID3D*>(info->deviceData.get());
    // Existing device data is reused only if it belongs to this backend's primitive registry;
    // otherwise it is replaced by new data registered there.
    if (data == nullptr || !data->BelongsTo(m_primitives.get())) {
        info->deviceData = std::make_unique<RendererPID3D>(m_primitives);
        data = static_cast<RendererPID3D*>(info->deviceData.get());
    }
    // Old buffers are released before new ones are made, so creating the buffers again leaks
    // nothing.
    data->ReleaseBuffers();
    const ERROR_CODE result = createStaticBuffers(*info, *data);
    if (result != ERROR_NONE) return result;
    // The range the pieces are planned for; drawPieces compares it with the info being drawn.
    data->type = info->primitiveType;
    data->firstIndex = info->firstIndex;
    data->primitiveCount = info->primitiveCount;
    const std::uint32_t maximum = renderer()->GetMaxPrimitivesPerCall();
    // A split is planned only when the count exceeds the per-call limit. With a limit of 65535, an
    // info of 100000 triangles is split and one of 60000 is not.
    if (info->primitiveCount <= maximum) return ERROR_NONE;
    if (!PlanSplit(info->primitiveType, info->indices, info->firstIndex, info->primitiveCount, maximum,
                   data->pieces))
        return BaseError(ERROR_FAILED, "cannot split primitive info of given type");
    return ERROR_NONE;
}

// The whole vertex and index arrays; pieces are ranges of them.
ERROR_CODE Direct3DRenderer::createStaticBuffers(const PrimitiveInfo& info, RendererPID3D& data)
{
    // The buffers hold the whole arrays: 1000 vertices of 32 bytes take 32000 bytes and 3000
    // indices take 6000 bytes.
    const VertexArray& vertices = *info.vertexArray;
    const std::uint32_t vertexBytes = vertices.Count() * vertices.VertexSize();
    const std::uint32_t indexBytes = info.indexCount * kIndexSize;
    std::uint8_t* target = nullptr;
    if (m_device->CreateVertexBuffer(vertexBytes, DeviceUsage::WRITEONLY, LayoutOfFlags(vertices.GetFormatFlags()),
                                     &data.vertexBuffer) != DEVICE_OK ||
        data.vertexBuffer == nullptr)
        return BaseError(ERROR_FAILED, "could not create D3D static VB");
    if (data.vertexBuffer->Lock(0, 0, &target, 0) != DEVICE_OK || target == nullptr)
        return BaseError(ERROR_FAILED, "could not lock D3D static VB");
    std::memcpy(target, vertices.Data(), vertexBytes);
    data.vertexBuffer->Unlock();
    // The vertex count is the span each unsplit static draw tells the device about.
    data.vertexCount = vertices.Count();
    if (m_device->CreateIndexBuffer(indexBytes, DeviceUsage::WRITEONLY, DeviceFormat::Index16, &data.indexBuffer) !=
            DEVICE_OK ||
        data.indexBuffer == nullptr)
        return BaseError(ERROR_FAILED, "could not create D3D static IB");
    target = nullptr;
    if (data.indexBuffer->Lock(0, 0, &target, 0) != DEVICE_OK || target == nullptr)
        return BaseError(ERROR_FAILED, "could not lock D3D static IB");
    std::memcpy(target, info.indices, indexBytes);
    data.indexBuffer->Unlock();
    return ERROR_NONE;
}

// --- Drawing --------------------------------------------------------------------------------

bool Direct3DRenderer::useStream(DeviceVertexBuffer* buffer, std::uint32_t stride)
{
    // The device call is skipped when the same buffer and stride are already bound; only real
    // changes count as buffer changes.
    if (buffer == m_streamCache && stride == m_streamStride) return true;
    if (m_device->SetStreamSource(0, buffer, stride) != DEVICE_OK) return false;
    m_streamCache = buffer;
    m_streamStride = stride;
    renderer()->CountBackendCall(STAT_BUFFER_CHANGES, 1);
    return true;
}

void Direct3DRenderer::useShader(std::uint32_t layout)
{
    if (layout == m_shaderCache) return;
    m_device->SetVertexShader(layout);
    m_shaderCache = layout;
    renderer()->CountBackendCall(STAT_SHADER_CHANGES, 1);
}

// There is no cache check here. drawStaticPrimitives compares the cache first, while uploadDynamic
// always rebinds because its base vertex moves with each slot.
bool Direct3DRenderer::useIndices(DeviceIndexBuffer* buffer, std::uint32_t baseVertex)
{
    if (m_device->SetIndices(buffer, baseVertex) != DEVICE_OK) return false;
    m_indexCache = buffer;
    m_indexBaseCache = baseVertex;
    renderer()->CountBackendCall(STAT_BUFFER_CHANGES, 1);
    return true;
}

int Direct3DRenderer::drawDynamicPrimitives(const PrimitiveInfo* info, int pass)
{
    PrimitiveType type = PrimitiveType::TriangleList;
    if (m_device == nullptr || info->vertexArray == nullptr || !DevicePrimitiveType(info->primitiveType, type))
        return 0;
    if (info->primitiveCount == 0) return 0;
    // Later passes draw what pass 0 uploaded.
    if (pass == 0 || m_lastUpload.info != info) {
        // Cleared before uploading, so a failed upload leaves no info for a later pass to redraw.
        m_lastUpload = DynamicUpload{};
        const VERTEX_FORMAT format = info->vertexArray->GetFormatId();
        // A format whose ring buffer was never created or has been released draws nothing.
        if (m_dynamicVertices[format].buffer == nullptr || m_dynamicIndices == nullptr) return 0;
        DynamicUpload upload;
        if (!uploadDynamic(*info, upload)) {
            BaseError(ERROR_FAILED, "drawDynamicPrimitives FAILED");
            return 0;
        }
        m_lastUpload = upload;
    }
    // The ring indices are relative to the vertex slot, which useIndices set as the base vertex,
    // so the draw starts at vertex 0 and spans the uploaded count.
    if (m_device->DrawIndexedPrimitive(type, 0, m_lastUpload.vertexCount, m_lastUpload.startIndex,
                                       info->primitiveCount) != DEVICE_OK) {
        BaseError(ERROR_FAILED, "drawDynamicPrimitives FAILED");
        return 0;
    }
    return 1;
}

// Copies the vertex array and the info's own indices into the rings; refuses what does not
// fit in them at all.
bool Direct3DRenderer::uploadDynamic(const PrimitiveInfo& info, DynamicUpload& upload)
{
    const VertexArray& vertices = *info.vertexArray;
    DynamicVertexBuffer& dynamic = m_dynamicVertices[vertices.GetFormatId()];
    const std::uint32_t stride = vertices.VertexSize();
    const std::uint64_t indexCount = IndicesNeeded(info.primitiveType, info.primitiveCount);
    // Arrays allocated for their largest use upload only the vertices this draw reads.
    const std::uint16_t* first = info.indices + info.firstIndex;
    // The vertices needed run from 0 up to the highest index read: indices {0, 5, 2} need 6
    // vertices, however large the array is.
    const std::uint32_t vertexCount = std::uint32_t{*std::max_element(first, first + indexCount)} + 1;
    // A draw bigger than a whole ring is refused. Smaller ones get a slot from Place, which marks
    // with discard when the ring starts over.
    if (vertexCount > dynamic.ring.Capacity() || indexCount > m_indexRing.Capacity()) return false;
    if (!useStream(dynamic.buffer, stride)) return false;
    useShader(LayoutOfFlags(vertices.GetFormatFlags()));

    DynamicRing::Slot vertexSlot;
    dynamic.ring.Place(vertexCount, vertexSlot);
    std::uint8_t* target = nullptr;
    // Only the slot is locked. For example, 40 vertices of stride 32 at slot start 100 lock 1280
    // bytes at offset 3200.
    if (dynamic.buffer->Lock(vertexSlot.start * stride, vertexCount * stride, &target,
                             vertexSlot.discard ? kLockFlagsDiscard : kLockFlagsAppend) != DEVICE_OK ||
        target == nullptr)
        return false;
    // The copy starts at the array's first vertex because the indices refer to positions 0 to
    // vertexCount − 1.
    std::memcpy(target, vertices.Data(), static_cast<std::size_t>(vertexCount) * stride);
    dynamic.buffer->Unlock();

    const auto indices = static_cast<std::uint32_t>(indexCount);
    DynamicRing::Slot indexSlot;
    m_indexRing.Place(indices, indexSlot);
    target = nullptr;
    if (m_dynamicIndices->Lock(indexSlot.start * kIndexSize, indices * kIndexSize, &target,
                               indexSlot.discard ? kLockFlagsDiscard : kLockFlagsAppend) != DEVICE_OK ||
        target == nullptr)
        return false;
    // The indices are copied unchanged and stay relative to the array.
    std::memcpy(target, first, static_cast<std::size_t>(indices) * kIndexSize);
    m_dynamicIndices->Unlock();
    // The base vertex shifts every index into the slot: index 5 with slot start 100 reads ring
    // vertex 105.
    if (!useIndices(m_dynamicIndices, vertexSlot.start)) return false;
    // Remembered so that later passes of the same info skip the upload.
    upload = DynamicUpload{&info, indexSlot.start, vertexCount};
    return true;
}

int Direct3DRenderer::drawStaticPrimitives(const PrimitiveInfo* info, int /*pass*/)
{
    PrimitiveType type = PrimitiveType::TriangleList;
    if (m_device == nullptr || info->vertexArray == nullptr || !DevicePrimitiveType(info->primitiveType, type))
        return 0;
    // The data comes from CreateRendererPrimitiveInfo; without both buffers nothing is drawn and 0
    // is returned without an error.
    const auto* data = static_cast<const RendererPID3D*>(GetDeviceData(info));
    if (data == nullptr || data->vertexBuffer == nullptr || data->indexBuffer == nullptr) return 0;
    useShader(LayoutOfFlags(info->vertexArray->GetFormatFlags()));
    bool drawn = useStream(data->vertexBuffer, info->vertexArray->VertexSize());
    // Static buffers use base vertex 0. A rebind is needed when another buffer is bound, or when a
    // dynamic draw left this one bound with a slot start.
    if (drawn && (m_indexCache != data->indexBuffer || m_indexBaseCache != 0))
        drawn = useIndices(data->indexBuffer, 0);
    if (drawn) {
        // Within the limit, one call draws the info's range over all the buffer's vertices; above
        // it, drawPieces splits the range.
        if (info->primitiveCount <= renderer()->GetMaxPrimitivesPerCall())
            drawn = m_device->DrawIndexedPrimitive(type, 0, data->vertexCount, info->firstIndex,
                                                   info->primitiveCount) == DEVICE_OK;
        else
            drawn = drawPieces(*info, *data, type);
    }
    if (drawn) return 1;
    BaseError(ERROR_FAILED, "drawStaticPrimitives FAILED");
    return 0;
}

// The info's own range in pieces: those planned at creation when the range is the one they
// were planned for, else planned now (an info sharing another's buffers).
bool Direct3DRenderer::drawPieces(const PrimitiveInfo& info, const RendererPID3D& data, PrimitiveType type)
{
    std::vector<SplitPiece> planned;
    const std::vector<SplitPiece>* pieces = &data.pieces;
    // The stored pieces are used only when they were planned for exactly this type, first index
    // and count. Otherwise the range is planned again into a local vector on each draw.
    const bool sameRange = data.type == info.primitiveType && data.firstIndex == info.firstIndex &&
                           data.primitiveCount == info.primitiveCount && !data.pieces.empty();
    if (!sameRange) {
        if (!PlanSplit(info.primitiveType, info.indices, info.firstIndex, info.primitiveCount,
                       renderer()->GetMaxPrimitivesPerCall(), planned))
            return false;
        pieces = &planned;
    }
    for (const SplitPiece& piece : *pieces) {
        // Each piece gives its own lowest vertex and vertex count, so the device processes only
        // the vertices that piece uses.
        if (m_device->DrawIndexedPrimitive(type, piece.minVertex, piece.vertexCount, piece.startIndex,
                                           piece.primitiveCount) != DEVICE_OK)
            return false;
    }
    return true;
}

// --- Transforms and colours -----------------------------------------------------------------

void Direct3DRenderer::SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix)
{
    // Transform types without a case are ignored.
    if (m_device == nullptr) return;
    switch (type) {
    case TRANSFORM_WORLD: m_device->SetTransform(TransformState::World, matrix); break;
    case TRANSFORM_VIEW: m_device->SetTransform(TransformState::View, matrix); break;
    case TRANSFORM_PROJECTION: m_device->SetTransform(TransformState::Projection, matrix); break;
    }
}

void Direct3DRenderer::SetTextureTransform(int stage, const MATRIX44& matrix)
{
    if (m_device == nullptr || stage < 0 || stage >= TEXTURE_STAGE_COUNT) return;
    // Stage 0 uses the Texture0 transform and every stage above it uses Texture1.
    m_device->SetTransform(stage == 0 ? TransformState::Texture0 : TransformState::Texture1, matrix);
}

std::uint32_t Direct3DRenderer::ColorToVertexColor(float r, float g, float b, float a) const
{
    // Packed as ARGB with 8 bits per channel: (1, 0.5, 0, 1) gives 0xFFFF7F00. ToByte never
    // exceeds 255, so no channel spills into the next.
    return ToByte(a) << 24 | ToByte(r) << 16 | ToByte(g) << 8 | ToByte(b);
}

// --- States ---------------------------------------------------------------------------------

void Direct3DRenderer::renderState(RenderState state, std::uint32_t value)
{
    // Without a device the state is dropped silently; nothing replays it later.
    if (m_device != nullptr) m_device->SetRenderState(state, value);
}

void Direct3DRenderer::stageState(int stage, TextureStageState state, std::uint32_t value)
{
    // Stages outside the device's range are ignored.
    if (m_device != nullptr && stage >= 0 && stage < TEXTURE_STAGE_COUNT)
        m_device->SetTextureStageState(static_cast<std::uint32_t>(stage), state, value);
}

// The counts go to the renderer's statistics, and callers pass how many states they set.
void Direct3DRenderer::countRenderStates(std::uint32_t amount)
{
    renderer()->CountBackendCall(STAT_RENDERSTATE_CHANGES, amount);
}

void Direct3DRenderer::countTextureStates(std::uint32_t amount)
{
    renderer()->CountBackendCall(STAT_TEXTURESTATE_CHANGES, amount);
}

void Direct3DRenderer::initRenderStates()
{
    // Each stage takes the texture as its first argument and the result so far as its second, so
    // later colour and alpha ops combine the two.
    renderState(RenderState::DitherEnable, 1);
    renderState(RenderState::LocalViewer, 0);
    for (int stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        stageState(stage, TextureStageState::ColorArg1, Value(TextureArg::Texture));
        stageState(stage, TextureStageState::ColorArg2, Value(TextureArg::Current));
        stageState(stage, TextureStageState::AlphaArg1, Value(TextureArg::Texture));
        stageState(stage, TextureStageState::AlphaArg2, Value(TextureArg::Current));
    }
}

void Direct3DRenderer::setRenderFlag(std::uint32_t flag, int on)
{
    // Counted once per call, even for an unknown flag that sets nothing.
    countRenderStates(1);
    switch (flag) {
    case RenderFlags::LIGHTING: renderState(RenderState::Lighting, Bool(on)); break;
    case RenderFlags::Z_READ: renderState(RenderState::ZEnable, Bool(on)); break;
    case RenderFlags::Z_WRITE: renderState(RenderState::ZWriteEnable, Bool(on)); break;
    case RenderFlags::SPECULAR: renderState(RenderState::SpecularEnable, Bool(on)); break;
    case RenderFlags::FOG: renderState(RenderState::FogEnable, Bool(on)); break;
    case RenderFlags::ALPHABLEND: renderState(RenderState::AlphaBlendEnable, Bool(on)); break;
    case RenderFlags::STENCIL: renderState(RenderState::StencilEnable, Bool(on)); break;
    // With the flag on, clockwise faces are culled; with it off, counter-clockwise faces are.
    case RenderFlags::REVERSE_CULL: renderState(RenderState::CullMode, Value(on != 0 ? Cull::CW : Cull::CCW)); break;
    default: break;
    }
}

void Direct3DRenderer::setBlendModes(BLEND_MODE source, BLEND_MODE destination)
{
    renderState(RenderState::SrcBlend, Value(DeviceBlend(source)));
    renderState(RenderState::DestBlend, Value(DeviceBlend(destination)));
    countRenderStates(2);
}

// Volumes count into the stencil buffer where they pass the depth test; the darkening pass
// then draws where the count is at least 1.
void Direct3DRenderer::setStencilMode(STENCIL_MODE mode)
{
    // Only INCREMENT sets the full stencil state. DECREMENT changes just the pass operation, and
    // TEST changes ref, function and pass while relying on the masks INCREMENT left.
    switch (mode) {
    case STENCIL_INCREMENT:
        renderState(RenderState::StencilFunc, Value(CompareFunc::Always));
        renderState(RenderState::StencilZFail, Value(StencilOp::Keep));
        renderState(RenderState::StencilFail, Value(StencilOp::Keep));
        renderState(RenderState::StencilRef, 1);
        renderState(RenderState::StencilMask, 0xFFFFFFFFu);
        renderState(RenderState::StencilWriteMask, 0xFFFFFFFFu);
        renderState(RenderState::StencilPass, Value(StencilOp::Incr));
        countRenderStates(7);
        break;
    case STENCIL_DECREMENT:
        renderState(RenderState::StencilPass, Value(StencilOp::Decr));
        countRenderStates(1);
        break;
    case STENCIL_TEST:
        renderState(RenderState::StencilRef, 1);
        renderState(RenderState::StencilFunc, Value(CompareFunc::LessEqual));
        renderState(RenderState::StencilPass, Value(StencilOp::Keep));
        countRenderStates(3);
        break;
    // NONE changes nothing; the stencil test itself is switched through setRenderFlag with
    // STENCIL.
    case STENCIL_NONE: break;
    }
}

void Direct3DRenderer::setTextureProperty(int stage, std::uint32_t property, int on)
{
    switch (property) {
    // Clamping always applies to U and V together.
    case TextureProperties::CLAMPUV: {
        const TextureAddress address = on != 0 ? TextureAddress::Clamp : TextureAddress::Wrap;
        stageState(stage, TextureStageState::AddressU, Value(address));
        stageState(stage, TextureStageState::AddressV, Value(address));
        countTextureStates(2);
        break;
    }
    case TextureProperties::FILTERS: {
        const TextureFilter filter = on != 0 ? TextureFilter::Linear : TextureFilter::Point;
        stageState(stage, TextureStageState::MinFilter, Value(filter));
        stageState(stage, TextureStageState::MagFilter, Value(filter));
        // With filtering off, the mip filter is None as well, so levels are not blended.
        stageState(stage, TextureStageState::MipFilter, Value(on != 0 ? TextureFilter::Linear : TextureFilter::None));
        countTextureStates(3);
        break;
    }
    case TextureProperties::TEXTURE_TRANSFORM:
        stageState(stage, TextureStageState::TextureTransformFlags,
                   Value(on != 0 ? TextureTransformFlag::Count2 : TextureTransformFlag::Disable));
        countTextureStates(1);
        break;
    case TextureProperties::SPHEREMAP:
        // Only recorded here. It takes effect at the next setTexCoordIndex for that stage, so it
        // must be set before that call.
        if (stage >= 0 && stage < TEXTURE_STAGE_COUNT) m_sphereMap[stage] = on != 0;
        break;
    default: break;
    }
}

void Direct3DRenderer::setColorOp(int stage, TEXTURE_OP op)
{
    stageState(stage, TextureStageState::ColorOp, Value(DeviceTextureOp(op)));
    countTextureStates(1);
}

void Direct3DRenderer::setAlphaOp(int stage, TEXTURE_OP op)
{
    stageState(stage, TextureStageState::AlphaOp, Value(DeviceTextureOp(op)));
    countTextureStates(1);
}

void Direct3DRenderer::setTexCoordIndex(int stage, int index)
{
    std::uint32_t value = static_cast<std::uint32_t>(index);
    if (stage >= 0 && stage < TEXTURE_STAGE_COUNT && m_sphereMap[stage])
        value |= TexCoordIndexFlags::CAMERASPACENORMAL;
    stageState(stage, TextureStageState::TexCoordIndex, value);
    countTextureStates(1);
}

// Lit blended materials keep the diffuse alpha; the other colours carry none.
void Direct3DRenderer::setHardwareMaterial()
{
    // Uses the renderer's current material; without one or without a device, the device keeps its
    // previous material.
    const Material* material = renderer()->CurrentMaterial();
    if (m_device == nullptr || material == nullptr) return;
    DeviceMaterial record{};
    record.diffuse = MaterialColor(material->diffuse, material->diffuse.w);
    record.ambient = MaterialColor(material->ambient, 0.0f);
    record.specular = MaterialColor(material->specular, 0.0f);
    record.emissive = MaterialColor(material->emissive, 0.0f);
    // The shininess becomes the specular power.
    record.power = material->shininess;
    m_device->SetMaterial(record);
}

void Direct3DRenderer::applyFog()
{
    const VECTOR4& color = renderer()->FogColor();
    renderState(RenderState::FogColor, ColorToVertexColor(color.x, color.y, color.z, color.w));
    // The fog distances are floats sent as their raw bit patterns, because render states carry
    // 32-bit values.
    renderState(RenderState::FogStart, std::bit_cast<std::uint32_t>(renderer()->FogStart()));
    renderState(RenderState::FogEnd, std::bit_cast<std::uint32_t>(renderer()->FogEnd()));
}

// Components are clamped before packing so that none spills into its neighbour.
void Direct3DRenderer::applyAmbientLight()
{
    const VECTOR4& ambient = renderer()->AmbientLight();
    // Alpha is always fully opaque and the input w is ignored.
    const std::uint32_t packed = 0xFF000000u | ToByte(ambient.x) << 16 | ToByte(ambient.y) << 8 | ToByte(ambient.z);
    renderState(RenderState::Ambient, packed);
}

// --- Lights ---------------------------------------------------------------------------------

void Direct3DRenderer::loadLight(int slot, const DeviceLight& light)
{
    // Negative slots are ignored; loading a light also enables its slot.
    if (m_device == nullptr || slot < 0) return;
    m_device->SetLight(static_cast<std::uint32_t>(slot), light);
    m_device->LightEnable(static_cast<std::uint32_t>(slot), true);
}

void Direct3DRenderer::setDirectionalLight(int slot, const VECTOR3& direction, const VECTOR4& color,
                                           float specularFactor)
{
    DeviceLight light{};
    light.type = LightType::Directional;
    light.diffuse = LightColor(color);
    light.specular = SpecularColor(color, specularFactor);
    light.direction = Vector(direction);
    loadLight(slot, light);
}

void Direct3DRenderer::setPointLight(int slot, const VECTOR3& position, const VECTOR4& color, float range,
                                     float specularFactor)
{
    // A light without range lights nothing (and must not divide by zero).
    if (!(range > 0.0f)) {
        disableLight(slot);
        return;
    }
    DeviceLight light{};
    light.type = LightType::Point;
    light.diffuse = LightColor(color);
    light.specular = SpecularColor(color, specularFactor);
    light.position = Vector(position);
    light.range = range;
    // Attenuation is linear only and shrinks as the range grows: range 40 gives 1 / (40 × 0.075) =
    // 1/3.
    light.attenuation1 = 1.0f / (range * kAttenuationScale);
    loadLight(slot, light);
}

void Direct3DRenderer::setSpotLight(int slot, const VECTOR3& position, const VECTOR3& direction,
                                    const VECTOR4& color, float coneAngle, float range, float specularFactor)
{
    if (!(range > 0.0f)) {
        disableLight(slot);
        return;
    }
    DeviceLight light{};
    light.type = LightType::Spot;
    light.diffuse = LightColor(color);
    light.specular = SpecularColor(color, specularFactor);
    light.position = Vector(position);
    light.direction = Vector(direction);
    light.range = range;
    // A falloff of 1 between the inner and outer cone.
    light.falloff = 1.0f;
    light.attenuation1 = 1.0f / (range * kAttenuationScale);
    // The inner cone is half the given angle and the outer cone the full angle, both in radians:
    // 60 degrees gives about 0.524 and 1.047.
    light.theta = coneAngle * 0.5f * kDegreesToRadians;
    light.phi = coneAngle * kDegreesToRadians;
    loadLight(slot, light);
}

void Direct3DRenderer::disableLight(int slot)
{
    // Turns the slot off without changing the light stored in it.
    if (m_device != nullptr && slot >= 0) m_device->LightEnable(static_cast<std::uint32_t>(slot), false);
}
