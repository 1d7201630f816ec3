#pragma once

#include <cstdint>
#include <unordered_map>

class DeviceObject;

// The objects a software device created that are still alive, with the texture memory each
// takes. Shared by the device and its objects, so an object may outlive its device. The
// device only accepts objects registered here, so it never mistakes a foreign object for one
// of its own.
class DeviceObjectRegistry {
public:
    void Add(const DeviceObject* object, std::uint64_t textureBytes);
    void Remove(const DeviceObject* object);
    bool Owns(const DeviceObject* object) const;
    std::size_t LiveCount() const { return m_objects.size(); }
    std::uint64_t TextureBytes() const { return m_textureBytes; }

private:
    std::unordered_map<const DeviceObject*, std::uint64_t> m_objects;
    std::uint64_t m_textureBytes = 0;
};
