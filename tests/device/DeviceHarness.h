/*
 * Test support for drawing with the software graphics device. DeviceHarness creates an adapter and
 * a device whose window is a MemorySurface, and Present on that device leaves the frame in the
 * surface, where Frame() reads it back. Draw copies the caller's vertex and index arrays into
 * fresh buffers, binds them, draws one scene and releases them, so tests need only set states,
 * textures and transforms. The vertex structs mirror the layout constants beside them, and small
 * helpers build index sequences and pass float bits through integer states.
 */
#pragma once

#include "device/GraphicsDevice.h"
#include "device/SoftwareAdapter.h"
#include "platform/SoftwareSurface.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A software device on a memory surface, and the plumbing to draw vertex arrays with it.
namespace devicetest {

// Keeps the last frame presented, as a memory window does.
class MemorySurface : public SoftwareSurface {
public:
    bool PresentFrame(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) override
    {
        // Copies width * height pixels. The size_t operand keeps the product from being computed
        // in 32 bits.
        m_pixels.assign(pixels, pixels + std::size_t{width} * height);
        m_width = width;
        m_height = height;
        return true;
    }
    bool LastFrame(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height) const override
    {
        // A zero width means nothing has been presented yet; the outputs are then left as they
        // were.
        if (m_width == 0) return false;
        pixels = m_pixels;
        width = m_width;
        height = m_height;
        return true;
    }

private:
    std::vector<std::uint32_t> m_pixels;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
};

// Field order and sizes must match the layout a struct is drawn with, because Draw copies the
// bytes unchanged and strides by sizeof(Vertex).
struct ScreenColorVertex {  // XYZRHW | DIFFUSE
    float x, y, z, rhw;
    std::uint32_t color;
};
struct ScreenTexVertex {  // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};
struct ScreenTex2Vertex {  // XYZRHW | DIFFUSE | TEX2
    float x, y, z, rhw;
    std::uint32_t color;
    float u0, v0, u1, v1;
};
struct ColorVertex {  // XYZ | DIFFUSE
    float x, y, z;
    std::uint32_t color;
};
struct NormalVertex {  // XYZ | NORMAL
    float x, y, z;
    float nx, ny, nz;
};

constexpr std::uint32_t kScreenColorLayout = VertexLayout::XYZRHW | VertexLayout::DIFFUSE;
constexpr std::uint32_t kScreenTexLayout = kScreenColorLayout | VertexLayout::TEX1;
constexpr std::uint32_t kScreenTex2Layout = kScreenColorLayout | VertexLayout::TEX2;
constexpr std::uint32_t kColorLayout = VertexLayout::XYZ | VertexLayout::DIFFUSE;
constexpr std::uint32_t kNormalLayout = VertexLayout::XYZ | VertexLayout::NORMAL;

// A row-vector perspective projection (camera looking along +z): x and y scaled, depth
// mapped from near .. far onto 0 .. 1, w = the camera z.
inline MATRIX44 Perspective(float xScale, float yScale, float nearZ, float farZ)
{
    MATRIX44 m(0.0f);
    m.m[0][0] = xScale;
    m.m[1][1] = yScale;
    // After dividing by w = z, depth at z = near is (near*far - near*far) / (far - near) / near =
    // 0, and at z = far it is (far*far - near*far) / (far - near) / far = 1. With near 0.5 and far
    // 50, m22 = 50 / 49.5.
    m.m[2][2] = farZ / (farZ - nearZ);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -nearZ * farZ / (farZ - nearZ);
    // With m33 at 0, w comes only from m23, so w equals the camera z.
    m.m[3][3] = 0.0f;
    return m;
}

class DeviceHarness {
public:
    // Passing Unknown as depthFormat creates the device without a depth-stencil buffer.
    explicit DeviceHarness(std::uint32_t width = 160, std::uint32_t height = 120,
                           DeviceFormat depthFormat = DeviceFormat::D24S8)
        : m_surface(std::make_shared<MemorySurface>()), m_width(width), m_height(height)
    {
        m_adapter.reset(CreateSoftwareAdapter());
        PresentParameters parameters;
        parameters.backBufferWidth = width;
        parameters.backBufferHeight = height;
        parameters.backBufferFormat = DeviceFormat::X8R8G8B8;
        parameters.enableAutoDepthStencil = depthFormat != DeviceFormat::Unknown;
        parameters.autoDepthStencilFormat = depthFormat;
        parameters.deviceWindow = m_surface;
        GraphicsDevice* device = nullptr;
        m_createResult = m_adapter->CreateDevice(DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING, parameters, &device);
        // If creation fails the device stays null, Valid() returns false and CreateResult() keeps
        // the adapter's answer. Every other member dereferences m_device, so callers check Valid()
        // first.
        m_device.reset(device);
    }

    GraphicsDevice& Device() { return *m_device; }
    bool Valid() const { return m_device != nullptr; }

    // Draws the vertices through fresh buffers; the device's result.
    template <typename Vertex>
    int Draw(PrimitiveType type, std::uint32_t layout, const std::vector<Vertex>& vertices,
             const std::vector<std::uint16_t>& indices, std::uint32_t primitiveCount, std::uint32_t baseVertex = 0,
             std::uint32_t numVertices = 0)
    {
        DeviceVertexBuffer* vertexBuffer = nullptr;
        DeviceIndexBuffer* indexBuffer = nullptr;
        const auto vertexBytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
        // Index16 indices take two bytes each.
        const auto indexBytes = static_cast<std::uint32_t>(indices.size() * 2);
        m_device->CreateVertexBuffer(vertexBytes, DeviceUsage::WRITEONLY, layout, &vertexBuffer);
        m_device->CreateIndexBuffer(indexBytes, DeviceUsage::WRITEONLY, DeviceFormat::Index16, &indexBuffer);
        std::uint8_t* data = nullptr;
        vertexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertexBytes);
        vertexBuffer->Unlock();
        indexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indexBytes);
        indexBuffer->Unlock();
        m_device->SetVertexShader(layout);
        m_device->SetStreamSource(0, vertexBuffer, sizeof(Vertex));
        m_device->SetIndices(indexBuffer, baseVertex);
        m_device->BeginScene();
        const int result = m_device->DrawIndexedPrimitive(
            type, 0, numVertices != 0 ? numVertices : static_cast<std::uint32_t>(vertices.size()), 0, primitiveCount);
        m_device->EndScene();
        // Stream and indices are unbound before the buffers are released, so no released buffer is
        // left bound for the next draw.
        m_device->SetStreamSource(0, nullptr, 0);
        m_device->SetIndices(nullptr, 0);
        vertexBuffer->Release();
        indexBuffer->Release();
        return result;
    }

    // A width x height texture with a full chain (or one level) loaded from texels.
    DeviceTexture* Texture(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& texels,
                           bool mipmaps)
    {
        DeviceTexture* texture = nullptr;
        // The caller owns the returned texture and must Release it after unbinding it.
        m_device->CreateTexture(width, height, mipmaps ? 0 : 1, 0, DeviceFormat::A8R8G8B8, &texture);
        for (std::uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
            DeviceSurface* surface = nullptr;
            texture->GetSurfaceLevel(level, &surface);
            // Every level is loaded from the same top-level texels, with a pitch of width * 4
            // bytes.
            LoadSurfaceFromMemory(surface, texels.data(), width * 4, width, height);
            surface->Release();
        }
        return texture;
    }

    // Presents and returns the frame.
    std::vector<std::uint32_t> Frame()
    {
        m_device->Present();
        std::vector<std::uint32_t> pixels;
        std::uint32_t width = 0, height = 0;
        // If nothing was ever presented, LastFrame returns false and the vector comes back empty.
        m_surface->LastFrame(pixels, width, height);
        return pixels;
    }

    std::shared_ptr<MemorySurface> Surface() const { return m_surface; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    int CreateResult() const { return m_createResult; }

private:
    std::shared_ptr<MemorySurface> m_surface;
    std::unique_ptr<GraphicsAdapter> m_adapter;
    // Declared after m_adapter, so the device is destroyed before the adapter that created it.
    std::unique_ptr<GraphicsDevice> m_device;
    std::uint32_t m_width;
    std::uint32_t m_height;
    int m_createResult = 0;
};

inline std::vector<std::uint16_t> Sequence(std::uint16_t count)
{
    std::vector<std::uint16_t> indices(count);
    // Indices 0, 1, ..., count - 1, for drawing vertices in their own order.
    for (std::uint16_t i = 0; i < count; ++i) indices[i] = i;
    return indices;
}

// Copies the bits with memcpy, which keeps within C++ aliasing rules where a pointer cast would
// not.
inline float FloatBitsValue(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Lets float render-state values, such as fog start and end, pass through the uint32 render-state
// interface.
inline std::uint32_t BitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace devicetest
