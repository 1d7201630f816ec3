#include "render/RenderBucket.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Ranks keys so that unsigned order is ascending key order; -0 ranks as 0 and a key that is
// not a number after every number.
std::uint32_t AscendingRank(float key)
{
    if (std::isnan(key)) return 0xFFFFFFFFu;
    if (key == 0.0f) key = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

std::uint32_t DescendingRank(float key)
{
    if (std::isnan(key)) return 0xFFFFFFFFu;
    return ~AscendingRank(key);  // numbers never rank 0, so this stays below the NaN rank
}

} // namespace

BucketEntry& RenderBucket::Add(float sortKey)
{
    if (m_size == m_entries.size()) {
        m_entries.emplace_back();
        m_order.emplace_back();
    }
    BucketEntry& entry = m_entries[m_size];
    entry.sortKey = sortKey;
    std::uint64_t rank = 0;
    if (order == BUCKET_ASCENDING) rank = AscendingRank(sortKey);
    else if (order == BUCKET_DESCENDING) rank = DescendingRank(sortKey);
    m_order[m_size] = rank << 32 | m_size;
    ++m_size;
    return entry;
}

void RenderBucket::Clear() { m_size = 0; }

void RenderBucket::sort()
{
    // Equal ranks fall back to the index: submission order.
    if (order != BUCKET_APPEND) std::sort(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(m_size));
}
