#pragma once

#include "device/DeviceObjectRegistry.h"
#include "device/DeviceResources.h"

#include <cstdint>
#include <memory>
#include <vector>

// One mip level: width x height A8R8G8B8 texels, rows top to bottom.
struct TextureLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> texels;
};

// The levels of a texture, level 0 the largest. Shared by the texture, its level surfaces
// and the device stages that bind it.
struct TextureImage {
    std::vector<TextureLevel> levels;
};

// The number of levels of a full chain down to 1 x 1.
std::uint32_t FullMipChainLength(std::uint32_t width, std::uint32_t height);
// Bytes of levelCount levels of a width x height A8R8G8B8 texture.
std::uint64_t TextureChainBytes(std::uint32_t width, std::uint32_t height, std::uint32_t levelCount);

class SoftwareTexture : public DeviceTexture {
public:
    // Texels start transparent black.
    SoftwareTexture(std::shared_ptr<DeviceObjectRegistry> registry, std::uint32_t width, std::uint32_t height,
                    std::uint32_t levelCount);

    void Release() override;
    std::uint32_t GetLevelCount() const override { return static_cast<std::uint32_t>(m_image->levels.size()); }
    int GetSurfaceLevel(std::uint32_t level, DeviceSurface** surface) override;
    std::shared_ptr<const TextureImage> Image() const { return m_image; }

private:
    std::shared_ptr<DeviceObjectRegistry> m_registry;
    std::shared_ptr<TextureImage> m_image;
};

// A level of a texture handed out by GetSurfaceLevel; keeps the texels alive until released.
class SoftwareTextureSurface : public DeviceSurface {
public:
    SoftwareTextureSurface(std::shared_ptr<DeviceObjectRegistry> registry, std::shared_ptr<TextureImage> image,
                           std::uint32_t level);

    void Release() override;
    std::uint32_t Width() const override { return LevelData().width; }
    std::uint32_t Height() const override { return LevelData().height; }
    std::uint32_t* Texels() override { return m_image->levels[m_level].texels.data(); }

private:
    const TextureLevel& LevelData() const { return m_image->levels[m_level]; }

    std::shared_ptr<DeviceObjectRegistry> m_registry;
    std::shared_ptr<TextureImage> m_image;
    std::uint32_t m_level;
};
