// Draws a lit, textured 800 x 600 frame on the software device (a 64 x 64 grid of quads seen
// in perspective, 8192 triangles, depth tested) against the plain baseline of clearing the
// same colour and depth buffers, and prints both times and the ratio.
#include "BenchSupport.h"

#include "device/GraphicsDevice.h"
#include "device/SoftwareAdapter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Sixty-four cells a side gives 65 x 65 = 4225 vertices, few enough for 16-bit indices, and 64 x
// 64 x 2 = 8192 triangles.
constexpr int kGrid = 64;
constexpr int kRepetitions = 5;

// Fields follow the XYZ, NORMAL, TEX1 layout in order: position, normal, then one texture
// coordinate pair, 32 bytes a vertex, which is the stride given to SetStreamSource.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

} // namespace

int main()
{
    std::unique_ptr<GraphicsAdapter> adapter(CreateSoftwareAdapter());
    PresentParameters parameters;
    parameters.backBufferWidth = 800;
    parameters.backBufferHeight = 600;
    parameters.backBufferFormat = DeviceFormat::X8R8G8B8;
    parameters.autoDepthStencilFormat = DeviceFormat::D24S8;
    GraphicsDevice* raw = nullptr;
    // A device that cannot be created ends the run with exit code 1 before any buffer exists.
    if (adapter->CreateDevice(DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING, parameters, &raw) != DEVICE_OK) return 1;
    // Declared after adapter, so the device is destroyed first when main returns.
    std::unique_ptr<GraphicsDevice> device(raw);

    std::vector<Vertex> vertices;
    for (int row = 0; row <= kGrid; ++row)
        for (int column = 0; column <= kGrid; ++column) {
            const float a = static_cast<float>(column) / kGrid, b = static_cast<float>(row) / kGrid;
            // Heights step through -2.0 + 0.3 k for k in 0..4, so the surface lies between y -2.0
            // and -0.8. For example, row 0 column 1 gives k = 3 and y = -1.1. The plane spans x
            // -20..20 and z -2..38 with an upward normal, and the texture repeats 8 times each
            // way.
            vertices.push_back({-20.0f + 40.0f * a, -2.0f + 0.3f * static_cast<float>((row * 7 + column * 3) % 5),
                                -2.0f + 40.0f * b, 0.0f, 1.0f, 0.0f, 8.0f * a, 8.0f * b});
        }
    std::vector<std::uint16_t> indices;
    for (int row = 0; row < kGrid; ++row)
        for (int column = 0; column < kGrid; ++column) {
            // corner is the cell's first vertex and next is the vertex one row further on, with a
            // row stride of kGrid + 1 = 65. For example, row 1 column 2 gives corner 67 and next
            // 132. The cell becomes the triangles (corner, next, corner+1) and (corner+1, next,
            // next+1).
            const auto corner = static_cast<std::uint16_t>(row * (kGrid + 1) + column);
            const auto next = static_cast<std::uint16_t>(corner + kGrid + 1);
            indices.insert(indices.end(), {corner, next, static_cast<std::uint16_t>(corner + 1),
                                           static_cast<std::uint16_t>(corner + 1), next,
                                           static_cast<std::uint16_t>(next + 1)});
        }
    const std::uint32_t layout = VertexLayout::XYZ | VertexLayout::NORMAL | VertexLayout::TEX1;
    DeviceVertexBuffer* vertexBuffer = nullptr;
    DeviceIndexBuffer* indexBuffer = nullptr;
    // 4225 vertices x 32 bytes = 135200 bytes; the 16-bit index buffer below takes 24576 x 2 =
    // 49152.
    device->CreateVertexBuffer(static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)), 0, layout, &vertexBuffer);
    device->CreateIndexBuffer(static_cast<std::uint32_t>(indices.size() * 2), 0, DeviceFormat::Index16, &indexBuffer);
    std::uint8_t* data = nullptr;
    // The same data pointer is reused for both locks; each copy finishes before its Unlock.
    vertexBuffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    vertexBuffer->Unlock();
    indexBuffer->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    indexBuffer->Unlock();

    std::vector<std::uint32_t> texels(256 * 256);
    // i / 16 flips every 16 texels along a row and i / 4096 flips every 16 rows of 256, so their
    // parity gives 16 x 16 squares. Texel 0 is the darker colour, while texel 16 and texel 4096
    // (row 16) are the lighter one.
    for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = ((i / 16 + i / 4096) % 2) ? 0xFFC0A080u : 0xFF406080u;
    DeviceTexture* texture = nullptr;
    // Every level reported by GetLevelCount is fed the same 256 x 256 picture at a 1024-byte
    // pitch; each Release balances its GetSurfaceLevel.
    device->CreateTexture(256, 256, 0, 0, DeviceFormat::A8R8G8B8, &texture);
    for (std::uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        DeviceSurface* surface = nullptr;
        texture->GetSurfaceLevel(level, &surface);
        LoadSurfaceFromMemory(surface, texels.data(), 256 * 4, 256, 256);
        surface->Release();
    }

    // Perspective with y scaled by 1.333 for the 800 x 600 aspect; m[2][3] copies view z into w.
    // Depth maps z = 0.5 to 0 and z = 100 to (100 - 0.5) x 100 / 99.5 / 100 = 1. With no world or
    // view transform set, the grid is drawn in view space.
    MATRIX44 projection(0.0f);
    projection.m[0][0] = 1.0f;
    projection.m[1][1] = 1.333f;
    projection.m[2][2] = 100.0f / 99.5f;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -0.5f * 100.0f / 99.5f;
    device->SetTransform(TransformState::Projection, projection);
    DeviceMaterial material{};
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(material);
    DeviceLight light{};
    light.type = LightType::Directional;
    light.diffuse = {1.0f, 0.9f, 0.8f, 0.0f};
    light.direction = {0.3f, -1.0f, 0.5f};
    device->SetLight(0, light);
    device->LightEnable(0, true);
    device->SetRenderState(RenderState::Ambient, 0xFF303030u);
    device->SetTexture(0, texture);
    // Linear minification, magnification and mip filtering together make every textured pixel take
    // the trilinear path.
    for (const TextureStageState state : {TextureStageState::MinFilter, TextureStageState::MagFilter,
                                          TextureStageState::MipFilter})
        device->SetTextureStageState(0, state, static_cast<std::uint32_t>(TextureFilter::Linear));
    device->SetVertexShader(layout);
    device->SetStreamSource(0, vertexBuffer, sizeof(Vertex));
    device->SetIndices(indexBuffer, 0);

    const auto triangles = static_cast<std::uint32_t>(indices.size() / 3);
    // Each frame starts with the same Clear that the baseline times, so the ratio shows what
    // drawing adds on top of clearing. Nanoseconds are divided by 1e6 to give milliseconds.
    const double frameTime = bench::FastestNanoseconds(kRepetitions, [&] {
        device->Clear(3, 0x00000000u, 1.0f, 0);
        device->BeginScene();
        device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, static_cast<std::uint32_t>(vertices.size()), 0,
                                     triangles);
        device->EndScene();
        device->Present();
    }) / 1e6;
    const double clearTime = bench::FastestNanoseconds(kRepetitions, [&] { device->Clear(3, 0x00000000u, 1.0f, 0); }) / 1e6;
    std::printf("800 x 600, %u lit textured triangles\n", triangles);
    std::printf("frame:        %9.2f ms\n", frameTime);
    std::printf("clear only:   %9.2f ms\n", clearTime);
    std::printf("ratio frame / clear: %.1f\n", frameTime / clearTime);
    // The texture and buffers are unbound before Release so the device holds no binding to them
    // when they are freed.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    texture->Release();
    vertexBuffer->Release();
    indexBuffer->Release();
    return 0;
}
