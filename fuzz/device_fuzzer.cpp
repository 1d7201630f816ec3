// Drives the software device with short random sequences of states, transforms, lights and
// draws (arbitrary floats and indices) into a 64 x 64 target, and loads texture levels of
// 1 ... 64 texels a side through the tent filter.
#include "device/GraphicsDevice.h"
#include "device/SoftwareAdapter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Hands out the fuzz bytes in order. Past the end every byte reads as 0, so steps drawn from an
// exhausted input still run, with zeros.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_offset >= m_size; }
    std::uint8_t Byte()
    {
        return m_offset < m_size ? m_data[m_offset++] : 0;
    }
    std::uint32_t Word()
    {
        std::uint32_t value = 0;
        // Big-endian assembly: bytes 0x12 0x34 0x56 0x78 give 0x12345678, and a lone remaining
        // byte 0xAB gives 0xAB000000.
        for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
        return value;
    }
    float Float()
    {
        // Reinterprets the bits rather than converting, so NaNs, infinities and denormals reach
        // the device.
        const std::uint32_t bits = Word();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

// The vertex layouts a run picks from, with one byte modulo 4. The third uses transformed XYZRHW
// positions.
constexpr std::uint32_t kLayouts[] = {
    VertexLayout::XYZ | VertexLayout::NORMAL | VertexLayout::TEX1,
    VertexLayout::XYZ | VertexLayout::DIFFUSE | VertexLayout::TEX2,
    VertexLayout::XYZRHW | VertexLayout::DIFFUSE | VertexLayout::TEX1,
    VertexLayout::XYZ | VertexLayout::NORMAL | VertexLayout::DIFFUSE | VertexLayout::TEX2,
};
// The formats for the automatic depth-stencil buffer, with one byte modulo 6.
constexpr DeviceFormat kDepthFormats[] = {DeviceFormat::D16,   DeviceFormat::D15S1,   DeviceFormat::D24X8,
                                          DeviceFormat::D24S8, DeviceFormat::D24X4S4, DeviceFormat::D32};

// Builds a texture of 1 to 64 texels a side, with the level argument 0 to 7, for example byte 63
// giving 64 and byte 64 giving 1. Every level is loaded from one source whose size is drawn
// independently, so the loader must rescale between any two sizes. Returns null when creation
// fails.
DeviceTexture* MakeTexture(GraphicsDevice& device, Input& input)
{
    const std::uint32_t width = 1 + input.Byte() % 64, height = 1 + input.Byte() % 64;
    const std::uint32_t sourceWidth = 1 + input.Byte() % 64, sourceHeight = 1 + input.Byte() % 64;
    DeviceTexture* texture = nullptr;
    if (device.CreateTexture(width, height, input.Byte() % 8, 0, DeviceFormat::A8R8G8B8, &texture) != DEVICE_OK)
        return nullptr;
    std::vector<std::uint32_t> source(std::size_t{sourceWidth} * sourceHeight);
    for (std::uint32_t& texel : source) texel = input.Word();
    for (std::uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        DeviceSurface* surface = nullptr;
        // A level whose surface cannot be fetched is skipped, and the other levels are still
        // loaded.
        if (texture->GetSurfaceLevel(level, &surface) != DEVICE_OK) continue;
        // The pitch is sourceWidth * 4 because each source texel is one 32-bit word.
        LoadSurfaceFromMemory(surface, source.data(), sourceWidth * 4, sourceWidth, sourceHeight);
        surface->Release();
    }
    return texture;
}

// Makes one device call chosen by a byte modulo 9. Values 7 and 8 both fall to the draw, so draws
// are picked twice as often as any other call.
void Step(GraphicsDevice& device, Input& input)
{
    switch (input.Byte() % 9) {
    // Case 0 sends values below 12, and case 1 sends any 32-bit value for the same states.
    case 0: device.SetRenderState(static_cast<RenderState>(input.Byte() % 28), input.Word() % 12); break;
    case 1: device.SetRenderState(static_cast<RenderState>(input.Byte() % 28), input.Word()); break;
    case 2:
        device.SetTextureStageState(input.Byte() % 3, static_cast<TextureStageState>(input.Byte() % 14),
                                    input.Byte() % 2 ? input.Word() : input.Byte() % 6);
        break;
    case 3: {
        MATRIX44 matrix;
        for (auto& row : matrix.m)
            for (float& value : row) value = input.Float();
        device.SetTransform(static_cast<TransformState>(input.Byte() % 5), matrix);
        break;
    }
    case 4: {
        DeviceLight light{};
        // Only types 1 to 3 are produced, so a light of type 0 is never set.
        light.type = static_cast<LightType>(1 + input.Byte() % 3);
        // Every float field after the type, in declaration order.
        auto* fields = reinterpret_cast<std::uint8_t*>(&light) + sizeof(LightType);
        for (std::size_t i = 0; i < (sizeof(DeviceLight) - sizeof(LightType)) / sizeof(float); ++i) {
            const float value = input.Float();
            std::memcpy(fields + i * sizeof(float), &value, sizeof(float));
        }
        // One of 10 light slots is set, then enabled or disabled by the next byte's low bit.
        const std::uint32_t index = input.Byte() % 10;
        device.SetLight(index, light);
        device.LightEnable(index, input.Byte() % 2 != 0);
        break;
    }
    case 5: {
        DeviceMaterial material{};
        material.diffuse = {input.Float(), input.Float(), input.Float(), input.Float()};
        material.ambient = {input.Float(), input.Float(), input.Float(), input.Float()};
        material.specular = {input.Float(), input.Float(), input.Float(), input.Float()};
        material.power = input.Float();
        device.SetMaterial(material);
        break;
    }
    // The clear flags come from the low three bits, and the colour, depth and stencil values are
    // arbitrary.
    case 6: device.Clear(input.Byte() % 8, input.Word(), input.Float(), input.Word()); break;
    default: {
        static constexpr PrimitiveType kTypes[] = {PrimitiveType::TriangleList, PrimitiveType::TriangleStrip,
                                                   PrimitiveType::LineList};
        const PrimitiveType type = kTypes[input.Byte() % 3];
        // These ranges are not checked against the buffers. startIndex can be up to 63 of the 64
        // indices and count up to 23 primitives, and numVertices can exceed the vertices the
        // buffer holds.
        const std::uint32_t minIndex = input.Byte() % 4, numVertices = input.Byte();
        const std::uint32_t startIndex = input.Byte() % 64, count = input.Byte() % 24;
        device.DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, count);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    std::unique_ptr<GraphicsAdapter> adapter(CreateSoftwareAdapter());
    PresentParameters parameters;
    parameters.backBufferWidth = 64;
    parameters.backBufferHeight = 64;
    parameters.backBufferFormat = DeviceFormat::X8R8G8B8;
    parameters.autoDepthStencilFormat = kDepthFormats[input.Byte() % 6];
    GraphicsDevice* raw = nullptr;
    // A device that cannot be created ends the run without error.
    if (adapter->CreateDevice(DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING, parameters, &raw) != DEVICE_OK) return 0;
    std::unique_ptr<GraphicsDevice> device(raw);

    const std::uint32_t layout = kLayouts[input.Byte() % 4];
    const std::uint32_t stride = VertexSizeOfLayout(layout);
    const std::uint32_t vertexCount = 1 + input.Byte() % 48;
    DeviceVertexBuffer* vertices = nullptr;
    DeviceIndexBuffer* indices = nullptr;
    // The vertex buffer holds exactly vertexCount vertices of the layout's stride. Its contents
    // are raw input bytes, so positions, normals and colours are arbitrary.
    device->CreateVertexBuffer(vertexCount * stride, 0, layout, &vertices);
    device->CreateIndexBuffer(128, 0, DeviceFormat::Index16, &indices);
    std::uint8_t* bytes = nullptr;
    if (vertices->Lock(0, 0, &bytes, 0) == DEVICE_OK) {
        for (std::uint32_t i = 0; i < vertexCount * stride; ++i) bytes[i] = input.Byte();
        vertices->Unlock();
    }
    if (indices->Lock(0, 0, &bytes, 0) == DEVICE_OK) {
        // Fills 64 sixteen-bit indices: each even byte is 0 to 63 and each odd byte is 0, which on
        // a little-endian host makes every index 0 to 63.
        for (std::uint32_t i = 0; i < 128; ++i) bytes[i] = static_cast<std::uint8_t>(i % 2 ? 0 : input.Byte() % 64);
        indices->Unlock();
    }
    // Either texture may be null, and a null one is bound as is.
    DeviceTexture* textures[2] = {MakeTexture(*device, input), MakeTexture(*device, input)};
    device->SetVertexShader(layout);
    device->SetStreamSource(0, vertices, stride);
    device->SetIndices(indices, input.Byte() % 8);
    device->SetTexture(0, textures[0]);
    device->SetTexture(1, textures[1]);
    device->BeginScene();
    // At most 64 steps run, and fewer when the input runs out first.
    for (int step = 0; step < 64 && !input.Empty(); ++step) Step(*device, input);
    device->EndScene();
    device->Present();
    // Releases only the textures that were created. The device and then the adapter are destroyed
    // by their unique_ptrs when the function returns.
    for (DeviceTexture* texture : textures)
        if (texture != nullptr) texture->Release();
    vertices->Release();
    indices->Release();
    return 0;
}
