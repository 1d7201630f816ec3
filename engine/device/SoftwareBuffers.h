#pragma once

#include "device/DeviceObjectRegistry.h"
#include "device/DeviceResources.h"

#include <cstdint>
#include <memory>
#include <vector>

// The bytes of a vertex or index buffer and their lock. The bytes are shared with the device
// that binds them, so a buffer released while bound never leaves the device dangling.
class BufferStorage {
public:
    explicit BufferStorage(std::uint32_t size) : m_bytes(std::make_shared<std::vector<std::uint8_t>>(size, 0)) {}

    // sizeToLock 0 maps from offsetToLock to the end; a range outside the buffer, a second
    // lock or a null data pointer fail with *data (when given) null.
    int Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data);
    int Unlock();
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_bytes->size()); }
    std::shared_ptr<const std::vector<std::uint8_t>> Bytes() const { return m_bytes; }

private:
    std::shared_ptr<std::vector<std::uint8_t>> m_bytes;
    bool m_locked = false;
};

class SoftwareVertexBuffer : public DeviceVertexBuffer {
public:
    SoftwareVertexBuffer(std::shared_ptr<DeviceObjectRegistry> registry, std::uint32_t size, std::uint32_t layout);

    void Release() override;
    int Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data, std::uint32_t flags) override;
    int Unlock() override { return m_storage.Unlock(); }
    std::uint32_t Size() const override { return m_storage.Size(); }
    std::uint32_t Layout() const override { return m_layout; }
    std::shared_ptr<const std::vector<std::uint8_t>> Bytes() const { return m_storage.Bytes(); }

private:
    std::shared_ptr<DeviceObjectRegistry> m_registry;
    BufferStorage m_storage;
    std::uint32_t m_layout;
};

class SoftwareIndexBuffer : public DeviceIndexBuffer {
public:
    SoftwareIndexBuffer(std::shared_ptr<DeviceObjectRegistry> registry, std::uint32_t size);

    void Release() override;
    int Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data, std::uint32_t flags) override;
    int Unlock() override { return m_storage.Unlock(); }
    std::uint32_t Size() const override { return m_storage.Size(); }
    std::shared_ptr<const std::vector<std::uint8_t>> Bytes() const { return m_storage.Bytes(); }

private:
    std::shared_ptr<DeviceObjectRegistry> m_registry;
    BufferStorage m_storage;
};
