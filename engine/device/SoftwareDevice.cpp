/*
 * Implements the software graphics device: it keeps device state and bound buffers, validates and
 * records calls, and draws indexed primitives on the CPU into its RenderTarget. A draw first runs
 * CheckDraw, which checks the bindings and index range and gathers rebased vertex slots. DrawBand
 * then runs for one or more row bands; each band builds its own VertexProcessor, PixelPipeline and
 * Rasterizer and walks all primitives. For each primitive it processes vertices through a per-band
 * cache, clips them or converts them to screen space, culls and rasterises. Buffers and textures
 * are tracked in a shared registry that Reset requires to be empty, and bound resources are held
 * through their shared bytes or images. Draws are accepted only between BeginScene and EndScene.
 */
#include "device/SoftwareDevice.h"

#include "device/PixelPipeline.h"
#include "device/PrimitiveClipper.h"
#include "device/Rasterizer.h"
#include "device/SoftwareBuffers.h"
#include "device/SoftwareTexture.h"
#include "device/VertexProcessor.h"
#include "platform/SoftwareSurface.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Largest back-buffer width or height accepted; anything bigger fails as out of video memory.
constexpr std::uint32_t kMaxBackBufferSide = 16384;
// Clear flag bits for the colour target, depth and stencil.
constexpr std::uint32_t kClearTarget = 1, kClearDepth = 2, kClearStencil = 4;

// The same depth-format test the adapter applies, repeated here for ValidatePresentParameters.
bool DepthFormatAllowed(const SoftwareAdapter::Settings& settings, DeviceFormat format)
{
    return DepthBitsOf(format) > 0 && (settings.depthFormatMask & (1u << static_cast<std::uint32_t>(format))) != 0;
}

} // namespace

// Filled by CheckDraw and then read, unchanged, by every band's DrawTriangles or DrawLines; slots
// hold one entry per fetched index, in draw order.
struct SoftwareDevice::DrawInputs {
    PrimitiveType type;
    std::uint32_t primitiveCount;
    std::vector<std::uint32_t> slots;  // per fetched index: its vertex - firstVertex
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;         // slots lie in [0, vertexCount)
};

int SoftwareDevice::ValidatePresentParameters(const SoftwareAdapter::Settings& settings,
                                              const PresentParameters& parameters)
{
    if (parameters.backBufferFormat != DeviceFormat::X8R8G8B8 && parameters.backBufferFormat != DeviceFormat::Unknown)
        return DEVICEERR_INVALIDCALL;
    // Zero sizes are invalid calls; sizes over the side limit or the memory budget report out of
    // video memory instead.
    if (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0) return DEVICEERR_INVALIDCALL;
    if (parameters.backBufferWidth > kMaxBackBufferSide || parameters.backBufferHeight > kMaxBackBufferSide)
        return DEVICEERR_OUTOFVIDEOMEMORY;
    if (parameters.enableAutoDepthStencil && !DepthFormatAllowed(settings, parameters.autoDepthStencilFormat))
        return DEVICEERR_INVALIDCALL;
    // Counts four bytes per pixel of colour, plus four more for depth/stencil when enabled, in 64
    // bits: 1024 x 768 with depth needs 6291456 bytes.
    const std::uint64_t pixels = std::uint64_t{parameters.backBufferWidth} * parameters.backBufferHeight;
    const std::uint64_t bytes = pixels * (parameters.enableAutoDepthStencil ? 8 : 4);
    if (bytes > settings.textureMemory) return DEVICEERR_OUTOFVIDEOMEMORY;
    return DEVICE_OK;
}

SoftwareDevice::SoftwareDevice(const SoftwareAdapter::Settings& settings, const PresentParameters& parameters)
    : m_settings(settings), m_registry(std::make_shared<DeviceObjectRegistry>())
{
    Apply(parameters);
}

void SoftwareDevice::Apply(const PresentParameters& parameters)
{
    m_surface = parameters.deviceWindow;
    const DeviceFormat depthFormat =
        parameters.enableAutoDepthStencil ? parameters.autoDepthStencilFormat : DeviceFormat::Unknown;
    m_target.Allocate(parameters.backBufferWidth, parameters.backBufferHeight, depthFormat);
    // State is rebuilt from DefaultDeviceState, given whether a depth buffer exists, and every
    // binding and the scene flag are cleared, so nothing from before a Reset carries over.
    m_state = DefaultDeviceState(m_target.depthBits > 0);
    m_layout = 0;
    m_vertices.reset();
    m_stride = 0;
    m_indices.reset();
    m_baseVertexIndex = 0;
    m_inScene = false;
}

int SoftwareDevice::Reset(const PresentParameters& parameters)
{
    // Refused while any object registered by this device is still alive.
    if (m_registry->LiveCount() != 0) return DEVICEERR_INVALIDCALL;
    const int result = ValidatePresentParameters(m_settings, parameters);
    if (result != DEVICE_OK) return result;
    Apply(parameters);
    return DEVICE_OK;
}

int SoftwareDevice::GetDeviceCaps(DeviceCaps& caps) const
{
    caps = m_settings.caps;
    return DEVICE_OK;
}

std::uint32_t SoftwareDevice::GetAvailableTextureMem() const
{
    const std::uint64_t used = m_registry->TextureBytes();
    // Remaining budget, clamped at 0 once textures use all of it.
    return used >= m_settings.textureMemory ? 0 : static_cast<std::uint32_t>(m_settings.textureMemory - used);
}

int SoftwareDevice::BeginScene()
{
    if (m_inScene) return DEVICEERR_INVALIDCALL;
    m_inScene = true;
    return DEVICE_OK;
}

int SoftwareDevice::EndScene()
{
    if (!m_inScene) return DEVICEERR_INVALIDCALL;
    m_inScene = false;
    return DEVICE_OK;
}

int SoftwareDevice::Present()
{
    // The surface is held weakly; once it is gone the frame is dropped and Present still succeeds.
    if (const std::shared_ptr<SoftwareSurface> surface = m_surface.lock())
        surface->PresentFrame(m_target.color.data(), m_target.width, m_target.height);
    return DEVICE_OK;
}

int SoftwareDevice::Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil)
{
    // Checked before any fill, so a failed call changes nothing.
    if ((flags & (kClearDepth | kClearStencil)) != 0 && m_target.depthBits == 0) return DEVICEERR_INVALIDCALL;
    // The top byte is forced to 0xFF, keeping the colour buffer's X8 byte fixed.
    if (flags & kClearTarget) std::fill(m_target.color.begin(), m_target.color.end(), 0xFF000000u | (color & 0xFFFFFFu));
    if (flags & kClearDepth) std::fill(m_target.depth.begin(), m_target.depth.end(), m_target.QuantiseDepth(z));
    // Masked to the stencil bits; with no stencil bits the mask is 0, so stencil clears to 0.
    if (flags & kClearStencil)
        std::fill(m_target.stencil.begin(), m_target.stencil.end(),
                  static_cast<std::uint8_t>(stencil & m_target.StencilMask()));
    return DEVICE_OK;
}

int SoftwareDevice::SetTransform(TransformState state, const MATRIX44& matrix)
{
    switch (state) {
    case TransformState::World: m_state.world = matrix; break;
    case TransformState::View: m_state.view = matrix; break;
    case TransformState::Projection: m_state.projection = matrix; break;
    case TransformState::Texture0: m_state.textureTransform[0] = matrix; break;
    case TransformState::Texture1: m_state.textureTransform[1] = matrix; break;
    default: return DEVICEERR_INVALIDCALL;
    }
    return DEVICE_OK;
}

int SoftwareDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    // Out-of-range states fail without touching the table.
    if (static_cast<std::uint32_t>(state) >= static_cast<std::uint32_t>(RenderState::Count)) return DEVICEERR_INVALIDCALL;
    m_state.render[static_cast<std::size_t>(state)] = value;
    return DEVICE_OK;
}

int SoftwareDevice::SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value)
{
    if (stage >= kDeviceStageCount ||
        static_cast<std::uint32_t>(state) >= static_cast<std::uint32_t>(TextureStageState::Count))
        return DEVICEERR_INVALIDCALL;
    m_state.stage[stage][static_cast<std::size_t>(state)] = value;
    return DEVICE_OK;
}

int SoftwareDevice::SetTexture(std::uint32_t stage, DeviceTexture* texture)
{
    if (stage >= kDeviceStageCount) return DEVICEERR_INVALIDCALL;
    if (texture == nullptr) {
        m_state.texture[stage].reset();
        return DEVICE_OK;
    }
    // Owns confirms that the pointer came from this device before the static_cast. The stage then
    // keeps the texture's image rather than the texture object.
    if (!m_registry->Owns(texture)) return DEVICEERR_INVALIDCALL;
    m_state.texture[stage] = static_cast<SoftwareTexture*>(texture)->Image();
    return DEVICE_OK;
}

int SoftwareDevice::SetMaterial(const DeviceMaterial& material)
{
    m_state.material = material;
    return DEVICE_OK;
}

int SoftwareDevice::SetLight(std::uint32_t index, const DeviceLight& light)
{
    if (index >= kDeviceLightSlots) return DEVICEERR_INVALIDCALL;
    // Grows the light table as needed; entries between the old end and index are
    // default-constructed.
    if (index >= m_state.lights.size()) m_state.lights.resize(index + 1);
    m_state.lights[index].light = light;
    return DEVICE_OK;
}

int SoftwareDevice::LightEnable(std::uint32_t index, bool enable)
{
    if (index >= kDeviceLightSlots) return DEVICEERR_INVALIDCALL;
    if (index >= m_state.lights.size()) {
        // A slot never set holds a white directional light shining along +z.
        const std::size_t previous = m_state.lights.size();
        m_state.lights.resize(index + 1);
        for (std::size_t slot = previous; slot <= index; ++slot) {
            DeviceLight& light = m_state.lights[slot].light;
            light.type = LightType::Directional;
            light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
            light.direction = {0.0f, 0.0f, 1.0f};
        }
    }
    m_state.lights[index].enabled = enable;
    return DEVICE_OK;
}

int SoftwareDevice::SetVertexShader(std::uint32_t layout)
{
    if (VertexSizeOfLayout(layout) == 0) return DEVICEERR_INVALIDCALL;
    m_layout = layout;
    return DEVICE_OK;
}

int SoftwareDevice::SetStreamSource(std::uint32_t stream, DeviceVertexBuffer* buffer, std::uint32_t stride)
{
    if (stream != 0) return DEVICEERR_INVALIDCALL;
    if (buffer == nullptr) {
        m_vertices.reset();
        m_stride = 0;
        return DEVICE_OK;
    }
    // Only stream 0 is supported. The device keeps the buffer's bytes and the stride, which
    // CheckDraw later compares with the layout's vertex size.
    if (!m_registry->Owns(buffer) || stride == 0) return DEVICEERR_INVALIDCALL;
    m_vertices = static_cast<SoftwareVertexBuffer*>(buffer)->Bytes();
    m_stride = stride;
    return DEVICE_OK;
}

int SoftwareDevice::SetIndices(DeviceIndexBuffer* buffer, std::uint32_t baseVertexIndex)
{
    if (buffer == nullptr) {
        m_indices.reset();
        m_baseVertexIndex = 0;
        return DEVICE_OK;
    }
    if (!m_registry->Owns(buffer)) return DEVICEERR_INVALIDCALL;
    // CheckDraw adds baseVertexIndex to every fetched index.
    m_indices = static_cast<SoftwareIndexBuffer*>(buffer)->Bytes();
    m_baseVertexIndex = baseVertexIndex;
    return DEVICE_OK;
}

int SoftwareDevice::CheckDraw(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                              std::uint32_t startIndex, std::uint32_t primitiveCount, DrawInputs& inputs) const
{
    // A draw needs an open scene and both a vertex buffer and an index buffer bound.
    if (!m_inScene || !m_vertices || !m_indices) return DEVICEERR_INVALIDCALL;
    const std::uint32_t vertexSize = VertexSizeOfLayout(m_layout);
    if (vertexSize == 0 || m_stride < vertexSize) return DEVICEERR_INVALIDCALL;
    if (primitiveCount > m_settings.caps.maxPrimitiveCount) return DEVICEERR_INVALIDCALL;
    std::uint64_t indexCount = 0;
    switch (type) {
    case PrimitiveType::TriangleList: indexCount = std::uint64_t{primitiveCount} * 3; break;
    case PrimitiveType::TriangleStrip: indexCount = std::uint64_t{primitiveCount} + 2; break;
    case PrimitiveType::LineList: indexCount = std::uint64_t{primitiveCount} * 2; break;
    default: return DEVICEERR_INVALIDCALL;
    }
    // Indices are 16-bit, so the buffer holds size / 2 of them, and the whole fetched run must fit
    // inside it.
    if (std::uint64_t{startIndex} + indexCount > m_indices->size() / 2) return DEVICEERR_INVALIDCALL;
    // Counts the whole vertices that fit: 100 bytes with 24-byte vertices at stride 32 hold (100 -
    // 24) / 32 + 1 = 3, at offsets 0, 32 and 64.
    const std::uint64_t bufferVertices =
        m_vertices->size() < vertexSize ? 0 : (m_vertices->size() - vertexSize) / m_stride + 1;
    const std::uint64_t rangeEnd = std::uint64_t{minIndex} + numVertices;
    inputs.type = type;
    inputs.primitiveCount = primitiveCount;
    inputs.slots.resize(static_cast<std::size_t>(indexCount));
    std::uint64_t lowest = ~std::uint64_t{0}, highest = 0;
    const std::uint8_t* indexBytes = m_indices->data() + std::size_t{startIndex} * 2;
    for (std::size_t i = 0; i < inputs.slots.size(); ++i) {
        std::uint16_t index = 0;
        std::memcpy(&index, indexBytes + i * 2, 2);
        const std::uint64_t vertex = std::uint64_t{index} + m_baseVertexIndex;
        // minIndex and numVertices bound the raw index before the base is added; the vertex after
        // adding the base must lie inside the vertex buffer.
        if (index < minIndex || index >= rangeEnd || vertex >= bufferVertices) return DEVICEERR_INVALIDCALL;
        lowest = std::min(lowest, vertex);
        highest = std::max(highest, vertex);
        inputs.slots[i] = static_cast<std::uint32_t>(vertex);
    }
    // Slots are rebased to the lowest vertex used: vertices 10, 12, 11 give firstVertex 10,
    // vertexCount 3 and slots 0, 2, 1, so each band's cache holds only that range.
    inputs.firstVertex = inputs.slots.empty() ? 0 : static_cast<std::uint32_t>(lowest);
    inputs.vertexCount = inputs.slots.empty() ? 0 : static_cast<std::uint32_t>(highest - lowest + 1);
    for (std::uint32_t& slot : inputs.slots) slot -= inputs.firstVertex;
    return DEVICE_OK;
}

int SoftwareDevice::DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                         std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    DrawInputs inputs;
    const int result = CheckDraw(type, minIndex, numVertices, startIndex, primitiveCount, inputs);
    // A primitive count of 0 passes validation but draws nothing.
    if (result != DEVICE_OK || primitiveCount == 0) return result;
    const std::uint32_t height = m_target.height;
    // At most one band per row and 16 bands in all; a threadCount of 0 still gives 1.
    const std::uint32_t threads = std::max<std::uint32_t>(1, std::min({m_settings.threadCount, height, 16u}));
    if (threads == 1) {
        DrawBand(inputs, 0, height);
        return DEVICE_OK;
    }
    std::vector<std::thread> workers;
    // Band b covers rows [height * b / threads, height * (b + 1) / threads): 768 rows on 3 threads
    // split at 0, 256, 512 and 768.
    auto bandStart = [height, threads](std::uint32_t band) {
        return static_cast<std::uint32_t>(std::uint64_t{height} * band / threads);
    };
    for (std::uint32_t band = 1; band < threads; ++band)
        workers.emplace_back([this, &inputs, &bandStart, band] { DrawBand(inputs, bandStart(band), bandStart(band + 1)); });
    // The calling thread draws band 0, and all workers are joined before returning, so the
    // captured inputs and bandStart stay valid while they run.
    DrawBand(inputs, 0, bandStart(1));
    for (std::thread& worker : workers) worker.join();
    return DEVICE_OK;
}

void SoftwareDevice::DrawBand(const DrawInputs& inputs, std::uint32_t firstRow, std::uint32_t endRow)
{
    // Each band builds its own processor, pipeline and rasterizer, and its rasterizer emits
    // fragments only in rows [firstRow, endRow).
    const VertexProcessor processor(m_state, m_layout, m_settings.caps.maxActiveLights);
    PixelPipeline pipeline(m_state, m_target);
    Rasterizer rasterizer(m_target.width, firstRow, endRow, pipeline);
    if (inputs.type == PrimitiveType::LineList) DrawLines(inputs, processor, rasterizer);
    else DrawTriangles(inputs, processor, rasterizer);
}

namespace {

// Processes each vertex of a draw once, on first use.
class VertexCache {
public:
    // m_data starts at firstVertex, so slot s reads the vertex at data + (firstVertex + s) *
    // stride.
    VertexCache(const VertexProcessor& processor, const std::uint8_t* data, std::uint32_t stride,
                std::uint32_t firstVertex, std::uint32_t count)
        : m_processor(processor), m_data(data + std::size_t{firstVertex} * stride), m_stride(stride),
          m_vertices(count), m_done(count, false)
    {
    }

    const ClipVertex& Get(std::uint32_t slot)
    {
        // Each slot is processed at most once per cache. A cache lasts for one band's draw, so
        // every band processes the vertices it uses itself.
        if (!m_done[slot]) {
            m_processor.Process(m_data + std::size_t{slot} * m_stride, m_vertices[slot]);
            m_done[slot] = true;
        }
        return m_vertices[slot];
    }

private:
    const VertexProcessor& m_processor;
    const std::uint8_t* m_data;
    std::uint32_t m_stride;
    std::vector<ClipVertex> m_vertices;
    std::vector<bool> m_done;
};

// area has SnappedArea's sign, where positive means clockwise on screen. CCW culls
// counter-clockwise (negative) polygons, CW culls clockwise (positive) ones, and any other mode
// culls nothing.
bool Culled(std::uint32_t cullMode, std::int64_t area)
{
    if (cullMode == static_cast<std::uint32_t>(Cull::CCW)) return area < 0;
    if (cullMode == static_cast<std::uint32_t>(Cull::CW)) return area > 0;
    return false;
}

} // namespace

void SoftwareDevice::DrawTriangles(const DrawInputs& inputs, const VertexProcessor& processor,
                                   Rasterizer& rasterizer) const
{
    VertexCache cache(processor, m_vertices->data(), m_stride, inputs.firstVertex, inputs.vertexCount);
    const std::uint32_t cullMode = m_state.Get(RenderState::CullMode);
    const bool strip = inputs.type == PrimitiveType::TriangleStrip;
    // Sized for the largest polygon the clipper can return.
    ScreenVertex screen[kMaxClippedVertices];
    ClipVertex clipped[kMaxClippedVertices];
    for (std::uint32_t primitive = 0; primitive < inputs.primitiveCount; ++primitive) {
        std::uint32_t corner[3];
        if (strip) {
            // Triangles in a strip alternate winding, so odd ones swap their first two corners:
            // primitive 1 uses slots 2, 1, 3, keeping the winding of primitive 0 (0, 1, 2).
            const bool odd = (primitive & 1u) != 0;
            corner[0] = inputs.slots[primitive + (odd ? 1 : 0)];
            corner[1] = inputs.slots[primitive + (odd ? 0 : 1)];
            corner[2] = inputs.slots[primitive + 2];
        } else {
            for (int k = 0; k < 3; ++k) corner[k] = inputs.slots[std::size_t{primitive} * 3 + k];
        }
        int count = 0;
        // Pre-transformed vertices skip clipping; if any corner fails conversion, the triangle is
        // dropped.
        if (processor.Pretransformed()) {
            bool valid = true;
            for (int k = 0; k < 3 && valid; ++k) valid = PretransformedToScreen(cache.Get(corner[k]), screen[k]);
            count = valid ? 3 : 0;
        } else {
            // Clipping yields a convex polygon of 0 or 3 to 10 vertices.
            count = ClipTriangle(cache.Get(corner[0]), cache.Get(corner[1]), cache.Get(corner[2]), clipped);
            for (int k = 0; k < count; ++k) screen[k] = ToScreen(clipped[k], m_target.width, m_target.height);
        }
        std::int64_t area = 0;
        // The summed snapped areas of the fan triangles from vertex 0 give the polygon's winding,
        // so culling is decided once for the whole polygon.
        for (int k = 1; k + 1 < count; ++k) area += Rasterizer::SnappedArea(screen[0], screen[k], screen[k + 1]);
        if (area == 0 || Culled(cullMode, area)) continue;
        // The rasterizer draws only positive-area triangles, so a counter-clockwise polygon that
        // survived culling is drawn with each fan triangle's last two vertices swapped.
        for (int k = 1; k + 1 < count; ++k) {
            if (area > 0) rasterizer.DrawTriangle(screen[0], screen[k], screen[k + 1]);
            else rasterizer.DrawTriangle(screen[0], screen[k + 1], screen[k]);
        }
    }
}

// Lines are never culled. A line that is clipped away entirely, or that has a pre-transformed end
// that fails conversion, is skipped.
void SoftwareDevice::DrawLines(const DrawInputs& inputs, const VertexProcessor& processor, Rasterizer& rasterizer) const
{
    VertexCache cache(processor, m_vertices->data(), m_stride, inputs.firstVertex, inputs.vertexCount);
    for (std::uint32_t primitive = 0; primitive < inputs.primitiveCount; ++primitive) {
        const ClipVertex& a = cache.Get(inputs.slots[std::size_t{primitive} * 2]);
        const ClipVertex& b = cache.Get(inputs.slots[std::size_t{primitive} * 2 + 1]);
        ScreenVertex ends[2];
        if (processor.Pretransformed()) {
            if (!PretransformedToScreen(a, ends[0]) || !PretransformedToScreen(b, ends[1])) continue;
        } else {
            ClipVertex clipped[2];
            if (!ClipLine(a, b, clipped)) continue;
            ends[0] = ToScreen(clipped[0], m_target.width, m_target.height);
            ends[1] = ToScreen(clipped[1], m_target.width, m_target.height);
        }
        rasterizer.DrawLine(ends[0], ends[1]);
    }
}

int SoftwareDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t /*usage*/, std::uint32_t layout,
                                       DeviceVertexBuffer** buffer)
{
    if (buffer == nullptr) return DEVICEERR_INVALIDCALL;
    *buffer = nullptr;
    // Lengths are capped by the device's memory budget.
    if (length == 0) return DEVICEERR_INVALIDCALL;
    if (length > m_settings.textureMemory) return DEVICEERR_OUTOFVIDEOMEMORY;
    *buffer = new SoftwareVertexBuffer(m_registry, length, layout);
    return DEVICE_OK;
}

int SoftwareDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t /*usage*/, DeviceFormat format,
                                      DeviceIndexBuffer** buffer)
{
    if (buffer == nullptr) return DEVICEERR_INVALIDCALL;
    *buffer = nullptr;
    // Only 16-bit indices are accepted, matching the two-byte reads in CheckDraw.
    if (length == 0 || format != DeviceFormat::Index16) return DEVICEERR_INVALIDCALL;
    if (length > m_settings.textureMemory) return DEVICEERR_OUTOFVIDEOMEMORY;
    *buffer = new SoftwareIndexBuffer(m_registry, length);
    return DEVICE_OK;
}

int SoftwareDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                  std::uint32_t /*usage*/, DeviceFormat format, DeviceTexture** texture)
{
    if (texture == nullptr) return DEVICEERR_INVALIDCALL;
    *texture = nullptr;
    if (format != DeviceFormat::A8R8G8B8 || width == 0 || height == 0 || width > m_settings.caps.maxTextureWidth ||
        height > m_settings.caps.maxTextureHeight)
        return DEVICEERR_INVALIDCALL;
    const std::uint32_t fullChain = FullMipChainLength(width, height);
    // levels 0 asks for the full mip chain, and more levels than the chain has are refused. The
    // chain's bytes must fit in the memory left after existing textures.
    if (levels > fullChain) return DEVICEERR_INVALIDCALL;
    const std::uint32_t levelCount = levels == 0 ? fullChain : levels;
    if (TextureChainBytes(width, height, levelCount) > GetAvailableTextureMem()) return DEVICEERR_OUTOFVIDEOMEMORY;
    *texture = new SoftwareTexture(m_registry, width, height, levelCount);
    return DEVICE_OK;
}
