#pragma once

#include "core/Matrix44.h"
#include "device/DeviceResources.h"
#include "device/DeviceTypes.h"

#include <cstdint>

// A device that draws: the calls the "DIRECT3D" backend makes, named as it makes them.
// Results are DEVICE_RESULT values. Transforms are row-vector matrices (a point is the row
// (x, y, z, 1) times the matrix), as the renderer keeps them.
class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    // Resizes the back buffer and depth/stencil buffer to the parameters; fails while any
    // object the device created is still alive.
    virtual int Reset(const PresentParameters& parameters) = 0;
    virtual int GetDeviceCaps(DeviceCaps& caps) const = 0;
    // Bytes of texture memory still free.
    virtual std::uint32_t GetAvailableTextureMem() const = 0;

    virtual int BeginScene() = 0;
    virtual int EndScene() = 0;
    // Shows the back buffer in the device window (or keeps it in memory). The back buffer
    // keeps its contents.
    virtual int Present() = 0;
    // Clears the whole target. flags: 1 target, 2 depth, 4 stencil.
    virtual int Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) = 0;

    virtual int SetTransform(TransformState state, const MATRIX44& matrix) = 0;
    virtual int SetRenderState(RenderState state, std::uint32_t value) = 0;
    virtual int SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) = 0;
    // texture may be null (the stage has none).
    virtual int SetTexture(std::uint32_t stage, DeviceTexture* texture) = 0;
    virtual int SetMaterial(const DeviceMaterial& material) = 0;
    virtual int SetLight(std::uint32_t index, const DeviceLight& light) = 0;
    virtual int LightEnable(std::uint32_t index, bool enable) = 0;

    // The vertex layout of the following draws (VertexLayout bits).
    virtual int SetVertexShader(std::uint32_t layout) = 0;
    virtual int SetStreamSource(std::uint32_t stream, DeviceVertexBuffer* buffer, std::uint32_t stride) = 0;
    // Indices read by draws; each is added to baseVertexIndex.
    virtual int SetIndices(DeviceIndexBuffer* buffer, std::uint32_t baseVertexIndex) = 0;
    // Draws primitiveCount primitives from the indices at startIndex. Each index must lie in
    // [minIndex, minIndex + numVertices) (both counted from the base vertex index), and the index
    // plus the base in the vertex buffer; a draw that would read outside its buffers draws
    // nothing and fails.
    virtual int DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                     std::uint32_t startIndex, std::uint32_t primitiveCount) = 0;

    virtual int CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t layout,
                                   DeviceVertexBuffer** buffer) = 0;
    virtual int CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, DeviceFormat format,
                                  DeviceIndexBuffer** buffer) = 0;
    // levels 0: the full chain down to 1 x 1.
    virtual int CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                              DeviceFormat format, DeviceTexture** texture) = 0;
};
