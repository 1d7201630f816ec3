/*
 * Tracks live objects in a map keyed by pointer and keeps their texture bytes summed in
 * m_textureBytes as they are added and removed.
 */
#include "device/DeviceObjectRegistry.h"

void DeviceObjectRegistry::Add(const DeviceObject* object, std::uint64_t textureBytes)
{
    // A duplicate Add keeps the first size and counts no bytes twice.
    if (m_objects.emplace(object, textureBytes).second) m_textureBytes += textureBytes;
}

void DeviceObjectRegistry::Remove(const DeviceObject* object)
{
    const auto found = m_objects.find(object);
    if (found == m_objects.end()) return;
    m_textureBytes -= found->second;
    m_objects.erase(found);
}

bool DeviceObjectRegistry::Owns(const DeviceObject* object) const
{
    return object != nullptr && m_objects.count(object) != 0;
}
