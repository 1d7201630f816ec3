#pragma once

#include "device/DeviceTypes.h"

#include <cstdint>

// Objects a graphics device creates. Each is released by its owner with Release() exactly
// once; the device counts the live ones, and a device Reset fails while any is alive.
class DeviceObject {
public:
    virtual void Release() = 0;

protected:
    virtual ~DeviceObject() = default;
};

class DeviceVertexBuffer : public DeviceObject {
public:
    // Maps sizeToLock bytes from offsetToLock (0, 0: the whole buffer) for writing; *data is
    // null and the result an error when the range is outside the buffer.
    virtual int Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data,
                     std::uint32_t flags) = 0;
    virtual int Unlock() = 0;
    virtual std::uint32_t Size() const = 0;
    virtual std::uint32_t Layout() const = 0;  // VertexLayout bits
};

class DeviceIndexBuffer : public DeviceObject {
public:
    virtual int Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data,
                     std::uint32_t flags) = 0;
    virtual int Unlock() = 0;
    virtual std::uint32_t Size() const = 0;  // bytes; indices are 16-bit
};

// One mip level of a texture.
class DeviceSurface : public DeviceObject {
public:
    virtual std::uint32_t Width() const = 0;
    virtual std::uint32_t Height() const = 0;
    // The level's texels, Width() x Height() A8R8G8B8 values in rows top to bottom, for
    // LoadSurfaceFromMemory to fill; null for a surface that keeps none in memory.
    virtual std::uint32_t* Texels() { return nullptr; }
};

class DeviceTexture : public DeviceObject {
public:
    virtual std::uint32_t GetLevelCount() const = 0;
    // The level's surface, to be released by the caller; null past the last level.
    virtual int GetSurfaceLevel(std::uint32_t level, DeviceSurface** surface) = 0;
};

// Fills the whole destination surface from 32-bit A8R8G8B8 pixels (sourcePitch bytes per
// row), scaling the source picture to the surface's size with the device's mip filter.
int LoadSurfaceFromMemory(DeviceSurface* destination, const std::uint32_t* source, std::uint32_t sourcePitch,
                          std::uint32_t sourceWidth, std::uint32_t sourceHeight);
