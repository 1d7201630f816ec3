/*
 * Each instance adds itself to the shared list when built and removes itself when destroyed, but
 * only while the list still exists, since it holds the list weakly. ReleaseAll lets a device reset
 * free every live entry's buffers while the entries themselves stay in the list and alive.
 */
#include "render/RendererPID3D.h"

#include <algorithm>
#include <utility>

RendererPID3D::RendererPID3D(std::shared_ptr<RendererPID3DList> list) : m_list(list)
{
    if (list != nullptr) list->Add(this);
}

RendererPID3D::~RendererPID3D()
{
    ReleaseBuffers();
    if (std::shared_ptr<RendererPID3DList> list = m_list.lock()) list->Remove(this);
}

void RendererPID3D::ReleaseBuffers()
{
    if (vertexBuffer != nullptr) vertexBuffer->Release();
    if (indexBuffer != nullptr) indexBuffer->Release();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    pieces.clear();
}

void RendererPID3DList::Remove(RendererPID3D* entry)
{
    // Erases every occurrence of entry, so removing an entry that was never added does nothing.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
}

void RendererPID3DList::ReleaseAll()
{
    for (RendererPID3D* entry : m_entries) entry->ReleaseBuffers();
}
