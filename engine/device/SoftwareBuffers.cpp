/*
 * Backs software vertex and index buffers with a shared byte vector and a single-lock flag. Each
 * buffer registers itself with the device's object registry on construction and removes itself on
 * Release.
 */
#include "device/SoftwareBuffers.h"

#include <utility>

int BufferStorage::Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data)
{
    if (data == nullptr) return DEVICEERR_INVALIDCALL;
    *data = nullptr;
    const std::uint64_t size = m_bytes->size();
    // The end is computed in 64 bits so offset + size cannot wrap: with 100 bytes, offset 90 and
    // size 20 give an end of 110 and fail.
    const std::uint64_t end = sizeToLock == 0 ? size : std::uint64_t{offsetToLock} + sizeToLock;
    if (m_locked || offsetToLock >= size || end > size) return DEVICEERR_INVALIDCALL;
    m_locked = true;
    *data = m_bytes->data() + offsetToLock;
    return DEVICE_OK;
}

int BufferStorage::Unlock()
{
    if (!m_locked) return DEVICEERR_INVALIDCALL;
    m_locked = false;
    return DEVICE_OK;
}

SoftwareVertexBuffer::SoftwareVertexBuffer(std::shared_ptr<DeviceObjectRegistry> registry, std::uint32_t size,
                                           std::uint32_t layout)
    : m_registry(std::move(registry)), m_storage(size), m_layout(layout)
{
    m_registry->Add(this, 0);
}

// Unregisters before deleting itself; the byte vector survives while a device still holds it
// through Bytes().
void SoftwareVertexBuffer::Release()
{
    m_registry->Remove(this);
    delete this;
}

int SoftwareVertexBuffer::Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data,
                               std::uint32_t /*flags*/)
{
    return m_storage.Lock(offsetToLock, sizeToLock, data);
}

SoftwareIndexBuffer::SoftwareIndexBuffer(std::shared_ptr<DeviceObjectRegistry> registry, std::uint32_t size)
    : m_registry(std::move(registry)), m_storage(size)
{
    m_registry->Add(this, 0);
}

void SoftwareIndexBuffer::Release()
{
    m_registry->Remove(this);
    delete this;
}

int SoftwareIndexBuffer::Lock(std::uint32_t offsetToLock, std::uint32_t sizeToLock, std::uint8_t** data,
                              std::uint32_t /*flags*/)
{
    return m_storage.Lock(offsetToLock, sizeToLock, data);
}
