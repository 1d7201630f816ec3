// Uploads a 2048 x 2048 texture with its full mip chain through the software device (every
// level scaled from the full picture by the tent filter, as the DIRECT3D backend loads them)
// against a plain copy of the picture's bytes, and prints both times and the ratio.
#include "BenchSupport.h"

#include "device/GraphicsDevice.h"
#include "device/SoftwareAdapter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kSize = 2048;
constexpr int kRepetitions = 3;

} // namespace

int main()
{
    std::vector<std::uint32_t> picture(std::size_t{kSize} * kSize);
    std::uint32_t state = 12345u;
    for (std::uint32_t& texel : picture) {
        state = state * 1664525u + 1013904223u;
        texel = state;
    }
    std::unique_ptr<GraphicsAdapter> adapter(CreateSoftwareAdapter());
    PresentParameters parameters;
    parameters.backBufferWidth = 64;
    parameters.backBufferHeight = 64;
    parameters.backBufferFormat = DeviceFormat::X8R8G8B8;
    parameters.autoDepthStencilFormat = DeviceFormat::D16;
    GraphicsDevice* raw = nullptr;
    if (adapter->CreateDevice(DeviceCreateFlags::SOFTWARE_VERTEXPROCESSING, parameters, &raw) != DEVICE_OK) return 1;
    std::unique_ptr<GraphicsDevice> device(raw);

    std::uint32_t levels = 0;
    const double uploadTime = bench::FastestNanoseconds(kRepetitions, [&] {
        DeviceTexture* texture = nullptr;
        device->CreateTexture(kSize, kSize, 0, 0, DeviceFormat::A8R8G8B8, &texture);
        levels = texture->GetLevelCount();
        for (std::uint32_t level = 0; level < levels; ++level) {
            DeviceSurface* surface = nullptr;
            texture->GetSurfaceLevel(level, &surface);
            LoadSurfaceFromMemory(surface, picture.data(), kSize * 4, kSize, kSize);
            surface->Release();
        }
        texture->Release();
    }) / 1e6;
    std::vector<std::uint32_t> copy(picture.size());
    const double copyTime = bench::FastestNanoseconds(kRepetitions, [&] {
        std::memcpy(copy.data(), picture.data(), picture.size() * 4);
        benchmark::DoNotOptimize(copy.data());
    }) / 1e6;
    std::printf("%u x %u texture, %u levels\n", kSize, kSize, levels);
    std::printf("upload with levels: %9.2f ms\n", uploadTime);
    std::printf("plain copy:         %9.2f ms\n", copyTime);
    std::printf("ratio upload / copy: %.1f\n", uploadTime / copyTime);
    return 0;
}
