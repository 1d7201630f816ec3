/*
 * Helpers around primitive infos: marking one static so the renderer builds its device data,
 * picking the device data a draw uses, checking a draw's index and vertex bounds, and tying an
 * info's lifetime to a handle that releases it from the resource manager.
 */
#include "render/PrimitiveInfo.h"

#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "script/EngineServices.h"
#include "script/ResourceManager.h"

void SetStatic(PrimitiveInfo* info)
{
    info->isStatic = 1;
    auto* renderer = static_cast<Renderer*>(EngineServices::GetComponent(RENDERER));
    if (renderer != nullptr) renderer->CreateRendererPrimitiveInfo(info);
}

const PrimitiveDeviceData* GetDeviceData(const PrimitiveInfo* info)
{
    // A shared source's data wins even when the info has its own.
    if (info->sharedSource != nullptr) return info->sharedSource->deviceData.get();
    return info->deviceData.get();
}

std::uint64_t IndicesNeeded(PRIMITIVE_TYPE type, std::uint32_t count)
{
    // Four primitives need 12 indices as a triangle list, 6 as a strip and 8 as a line list; zero
    // primitives need none.
    if (count == 0) return 0;
    switch (type) {
    case PRIMITIVE_TRIANGLELIST: return std::uint64_t{3} * count;
    case PRIMITIVE_TRIANGLESTRIP: return std::uint64_t{count} + 2;
    case PRIMITIVE_LINELIST: return std::uint64_t{2} * count;
    }
    // An unknown type yields 0, which IsDrawable then rejects for any non-zero count.
    return 0;
}

int IsDrawable(const PrimitiveInfo* info)
{
    if (info == nullptr || info->vertexArray == nullptr || info->indices == nullptr) return 0;
    const std::uint64_t needed = IndicesNeeded(info->primitiveType, info->primitiveCount);
    if (needed == 0 && info->primitiveCount != 0) return 0;
    // The 64-bit sum keeps a large firstIndex from wrapping past the index count.
    if (std::uint64_t{info->firstIndex} + needed > info->indexCount) return 0;
    const std::uint32_t vertexCount = info->vertexArray->Count();
    for (std::uint64_t i = 0; i < needed; ++i) {
        if (info->indices[info->firstIndex + i] >= vertexCount) return 0;
    }
    return 1;
}

void PrimitiveInfoRelease::operator()(PrimitiveInfo* info) const { ResourceManager::ReleasePrimitiveInfo(info); }

OwnedPrimitiveInfo CreateOwnedPrimitiveInfo() { return OwnedPrimitiveInfo(ResourceManager::CreatePrimitiveInfo()); }
