#pragma once

#include "device/DeviceObjectRegistry.h"
#include "device/DeviceState.h"
#include "device/GraphicsDevice.h"
#include "device/ProcessedVertex.h"
#include "device/RenderTarget.h"
#include "device/SoftwareAdapter.h"

#include <cstdint>
#include <memory>
#include <vector>

class Rasterizer;
class VertexProcessor;

// The engine's own graphics device: draws on the CPU into an X8R8G8B8 back buffer with a
// depth/stencil buffer of the chosen format, and presents into the window's SoftwareSurface.
// The presented bytes depend only on the calls, their data and the target size: with several
// threads each draws a band of rows, every pixel by one thread in primitive order.
class SoftwareDevice : public GraphicsDevice {
public:
    // The parameters must have passed ValidatePresentParameters.
    SoftwareDevice(const SoftwareAdapter::Settings& settings, const PresentParameters& parameters);

    // DEVICE_OK when a device can be made with the parameters: back buffer X8R8G8B8 (or
    // Unknown) of 1 ... 16384 pixels a side whose colour and depth buffers fit the memory
    // budget (else DEVICEERR_OUTOFVIDEOMEMORY), an automatic depth format the settings allow.
    static int ValidatePresentParameters(const SoftwareAdapter::Settings& settings, const PresentParameters& parameters);

    int Reset(const PresentParameters& parameters) override;
    int GetDeviceCaps(DeviceCaps& caps) const override;
    std::uint32_t GetAvailableTextureMem() const override;

    int BeginScene() override;
    int EndScene() override;
    int Present() override;
    int Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) override;

    int SetTransform(TransformState state, const MATRIX44& matrix) override;
    int SetRenderState(RenderState state, std::uint32_t value) override;
    int SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) override;
    int SetTexture(std::uint32_t stage, DeviceTexture* texture) override;
    int SetMaterial(const DeviceMaterial& material) override;
    int SetLight(std::uint32_t index, const DeviceLight& light) override;
    int LightEnable(std::uint32_t index, bool enable) override;

    int SetVertexShader(std::uint32_t layout) override;
    int SetStreamSource(std::uint32_t stream, DeviceVertexBuffer* buffer, std::uint32_t stride) override;
    int SetIndices(DeviceIndexBuffer* buffer, std::uint32_t baseVertexIndex) override;
    int DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                             std::uint32_t startIndex, std::uint32_t primitiveCount) override;

    int CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t layout,
                           DeviceVertexBuffer** buffer) override;
    int CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, DeviceFormat format,
                          DeviceIndexBuffer** buffer) override;
    int CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                      DeviceFormat format, DeviceTexture** texture) override;

    // The back buffer, width x height X8R8G8B8 pixels, rows top to bottom.
    const std::vector<std::uint32_t>& BackBuffer() const { return m_target.color; }
    std::uint32_t BackBufferWidth() const { return m_target.width; }
    std::uint32_t BackBufferHeight() const { return m_target.height; }

private:
    struct DrawInputs;
    void Apply(const PresentParameters& parameters);
    int CheckDraw(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices, std::uint32_t startIndex,
                  std::uint32_t primitiveCount, DrawInputs& inputs) const;
    // Draws the primitives into the rows [firstRow, endRow) only.
    void DrawBand(const DrawInputs& inputs, std::uint32_t firstRow, std::uint32_t endRow);
    void DrawTriangles(const DrawInputs& inputs, const VertexProcessor& processor, Rasterizer& rasterizer) const;
    void DrawLines(const DrawInputs& inputs, const VertexProcessor& processor, Rasterizer& rasterizer) const;

    SoftwareAdapter::Settings m_settings;
    std::shared_ptr<DeviceObjectRegistry> m_registry;
    std::weak_ptr<SoftwareSurface> m_surface;
    RenderTarget m_target;
    DeviceState m_state;
    std::uint32_t m_layout = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> m_vertices;
    std::uint32_t m_stride = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> m_indices;
    std::uint32_t m_baseVertexIndex = 0;
    bool m_inScene = false;
};
