#pragma once

#include "device/DeviceResources.h"
#include "render/PrimitiveInfo.h"
#include "render/StaticSplit.h"

#include <cstdint>
#include <memory>
#include <vector>

class RendererPID3DList;

// The device data the Direct3D renderer builds from a static primitive info: the whole
// vertex array and index array in device buffers, and, when the info's primitives exceed
// the per-call maximum, the pieces its own range is drawn in. The primitive info owns it;
// the renderer's list knows every live one so that a device reset can release their buffers.
class RendererPID3D final : public PrimitiveDeviceData {
public:
    explicit RendererPID3D(std::shared_ptr<RendererPID3DList> list);
    ~RendererPID3D() override;
    RendererPID3D(const RendererPID3D&) = delete;
    RendererPID3D& operator=(const RendererPID3D&) = delete;

    // Releases both buffers and forgets the pieces.
    void ReleaseBuffers();
    bool BelongsTo(const RendererPID3DList* list) const { return m_list.lock().get() == list; }

    DeviceVertexBuffer* vertexBuffer = nullptr;
    DeviceIndexBuffer* indexBuffer = nullptr;
    std::uint32_t vertexCount = 0;
    // The range the pieces were planned for; empty pieces: drawn in one call.
    PRIMITIVE_TYPE type = PRIMITIVE_TRIANGLELIST;
    std::uint32_t firstIndex = 0;
    std::uint32_t primitiveCount = 0;
    std::vector<SplitPiece> pieces;

private:
    std::weak_ptr<RendererPID3DList> m_list;
};

// Every live RendererPID3D of one renderer.
class RendererPID3DList {
public:
    void Add(RendererPID3D* entry) { m_entries.push_back(entry); }
    void Remove(RendererPID3D* entry);
    void ReleaseAll();
    std::size_t Count() const { return m_entries.size(); }

private:
    std::vector<RendererPID3D*> m_entries;
};
