#pragma once

#include "core/Matrix44.h"
#include "render/LightRecord.h"
#include "render/RenderTypes.h"

#include <cstdint>
#include <vector>

class Material;
class Texture;
struct PrimitiveInfo;

// One queued submission with the state current when it was submitted, so that drawing it
// later looks the same as drawing it at once.
struct BucketEntry {
    PrimitiveInfo* info = nullptr;
    Material* material = nullptr;  // may be null
    float animationValue = 0.0f;
    float sortKey = 0.0f;
    MATRIX44 world;
    MATRIX44 view;
    // The lights chosen for the object, above the environment's.
    LightRecord objectLights[LIGHT_SLOT_COUNT];
    int objectLightCount = 0;
    // Re-applied only for entries without a material.
    std::uint32_t renderFlags = 0;
    BLEND_MODE sourceBlend = BlendModes::ONE;
    BLEND_MODE destinationBlend = BlendModes::ONE;
    STENCIL_MODE stencilMode = STENCIL_NONE;
    Texture* stageTextures[TEXTURE_STAGE_COUNT] = {};
    TEXTURE_OP stageColorOps[TEXTURE_STAGE_COUNT] = {};
};

enum BUCKET_ORDER : int {
    BUCKET_APPEND = 0,
    BUCKET_ASCENDING = 1,
    BUCKET_DESCENDING = 2,
};

// The submissions of one bucket. Entries are kept in submission order and sorted by key
// only when drawn; equal keys keep submission order and keys that are not numbers come
// last. Storage is kept between frames, so steady frames allocate nothing.
class RenderBucket {
public:
    BUCKET_ORDER order = BUCKET_APPEND;

    // A recycled entry holding the key; the caller sets every other field.
    BucketEntry& Add(float sortKey);
    void Clear();
    std::size_t Size() const { return m_size; }

    // Calls draw(entry) for each entry in draw order.
    template <typename DRAW>
    void ForEachInDrawOrder(DRAW draw)
    {
        sort();
        for (std::size_t i = 0; i < m_size; ++i) draw(m_entries[static_cast<std::uint32_t>(m_order[i])]);
    }

private:
    void sort();

    std::vector<BucketEntry> m_entries;
    // Per entry: its key's rank in the bucket's order in the high half, its index in the low.
    std::vector<std::uint64_t> m_order;
    std::size_t m_size = 0;
};
