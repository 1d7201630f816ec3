/*
 * Builds CPU textures as mip chains whose levels halve each side, never below 1, with all texels
 * starting at zero. A texture and the level surfaces it hands out share one TextureImage, so a
 * surface keeps its texels alive past the texture's Release. Each object registers with the
 * DeviceObjectRegistry when built and removes itself in Release just before deleting itself; only
 * the texture is charged bytes.
 */
#include "device/SoftwareTexture.h"

#include <algorithm>
#include <utility>

std::uint32_t FullMipChainLength(std::uint32_t width, std::uint32_t height)
{
    // Counts each halving of the larger side down to 1: 640 x 480 gives 640, 320, ... 2, 1, ten
    // levels.
    std::uint32_t largest = std::max(width, height);
    std::uint32_t count = 1;
    while (largest > 1) {
        largest >>= 1;
        ++count;
    }
    return count;
}

std::uint64_t TextureChainBytes(std::uint32_t width, std::uint32_t height, std::uint32_t levelCount)
{
    // Uses the same level sizes the constructor allocates, so the registry is charged what is
    // held: 4 x 2 with three levels is 8 + 2 + 1 texels, 44 bytes.
    std::uint64_t bytes = 0;
    for (std::uint32_t level = 0; level < levelCount; ++level) {
        const std::uint64_t levelWidth = std::max<std::uint32_t>(1, width >> level);
        const std::uint64_t levelHeight = std::max<std::uint32_t>(1, height >> level);
        bytes += levelWidth * levelHeight * 4;
    }
    return bytes;
}

SoftwareTexture::SoftwareTexture(std::shared_ptr<DeviceObjectRegistry> registry, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t levelCount)
    : m_registry(std::move(registry)), m_image(std::make_shared<TextureImage>())
{
    for (std::uint32_t level = 0; level < levelCount; ++level) {
        TextureLevel data;
        data.width = std::max<std::uint32_t>(1, width >> level);
        data.height = std::max<std::uint32_t>(1, height >> level);
        data.texels.assign(std::size_t{data.width} * data.height, 0);
        m_image->levels.push_back(std::move(data));
    }
    m_registry->Add(this, TextureChainBytes(width, height, levelCount));
}

void SoftwareTexture::Release()
{
    m_registry->Remove(this);
    delete this;
}

int SoftwareTexture::GetSurfaceLevel(std::uint32_t level, DeviceSurface** surface)
{
    if (surface == nullptr) return DEVICEERR_INVALIDCALL;
    *surface = nullptr;
    // *surface is already null here, so a failed call leaves no stale pointer.
    if (level >= m_image->levels.size()) return DEVICEERR_INVALIDCALL;
    *surface = new SoftwareTextureSurface(m_registry, m_image, level);
    return DEVICE_OK;
}

SoftwareTextureSurface::SoftwareTextureSurface(std::shared_ptr<DeviceObjectRegistry> registry,
                                               std::shared_ptr<TextureImage> image, std::uint32_t level)
    : m_registry(std::move(registry)), m_image(std::move(image)), m_level(level)
{
    // Charged nothing, since the texels are counted by the texture.
    m_registry->Add(this, 0);
}

void SoftwareTextureSurface::Release()
{
    m_registry->Remove(this);
    delete this;
}
