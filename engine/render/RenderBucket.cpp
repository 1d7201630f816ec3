#include "render/RenderBucket.h"

#include <algorithm>
#include <cmath>

namespace {

// Strict orders in which a key that is not a number follows every number; ties fall back
// to submission order.
struct Ascending {
    template <typename ITEM>
    bool operator()(const ITEM& a, const ITEM& b) const
    {
        const bool aNan = std::isnan(a.key), bNan = std::isnan(b.key);
        if (aNan != bNan) return bNan;
        if (!aNan && a.key != b.key) return a.key < b.key;
        return a.index < b.index;
    }
};

struct Descending {
    template <typename ITEM>
    bool operator()(const ITEM& a, const ITEM& b) const
    {
        const bool aNan = std::isnan(a.key), bNan = std::isnan(b.key);
        if (aNan != bNan) return bNan;
        if (!aNan && a.key != b.key) return a.key > b.key;
        return a.index < b.index;
    }
};

} // namespace

BucketEntry& RenderBucket::Add(float sortKey)
{
    if (m_size == m_entries.size()) {
        m_entries.emplace_back();
        m_order.emplace_back();
    }
    BucketEntry& entry = m_entries[m_size];
    entry = BucketEntry();
    entry.sortKey = sortKey;
    m_order[m_size] = SortItem{sortKey, static_cast<std::uint32_t>(m_size)};
    ++m_size;
    return entry;
}

void RenderBucket::Clear() { m_size = 0; }

void RenderBucket::sort()
{
    const auto begin = m_order.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(m_size);
    for (std::size_t i = 0; i < m_size; ++i) m_order[i] = SortItem{m_entries[i].sortKey, static_cast<std::uint32_t>(i)};
    if (order == BUCKET_ASCENDING) std::sort(begin, end, Ascending());
    else if (order == BUCKET_DESCENDING) std::sort(begin, end, Descending());
}
