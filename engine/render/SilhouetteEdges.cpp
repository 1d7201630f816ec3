/*
 * Maintains the silhouette edge set. Toggle looks up the unordered pair through find, which probes
 * linearly from the pair's home slot. A new pair is appended to m_edges and recorded in the free
 * slot where the probe ended. A pair already present leaves the table by backward shifting, and
 * the last edge fills its place in m_edges. The table doubles before it gets more than half full.
 * Clear frees every slot but keeps the table's size.
 */
#include "render/SilhouetteEdges.h"

namespace {

constexpr unsigned kInitialBits = 8;

std::uint32_t PairKey(std::uint16_t a, std::uint16_t b)
{
    // The smaller index goes in the high half, so (3, 7) and (7, 3) both give (3 << 16) | 7 =
    // 196615.
    return a < b ? (std::uint32_t{a} << 16) | b : (std::uint32_t{b} << 16) | a;
}

} // namespace

// The table starts with 256 slots and a shift of 24, so home keeps the top 8 bits of the 32-bit
// product, giving 0 to 255.
SilhouetteEdges::SilhouetteEdges() : m_slots(std::size_t{1} << kInitialBits, Slot{0, kFree}), m_shift(32 - kInitialBits)
{
}

void SilhouetteEdges::Clear()
{
    // With no edges every slot is already free, because each removal frees its slot, so the sweep
    // is skipped.
    if (m_edges.empty()) return;
    m_edges.clear();
    for (Slot& slot : m_slots) slot.edge = kFree;
}

// Fibonacci hashing: the top bits of the key times 2^32 / phi.
std::size_t SilhouetteEdges::home(std::uint32_t key) const { return (key * 0x9E3779B9u) >> m_shift; }

std::size_t SilhouetteEdges::find(std::uint32_t key) const
{
    // The slot count is a power of two, so the mask wraps the probe. Because the table is at most
    // half full, the probe always meets a free slot.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = home(key);
    while (m_slots[slot].edge != kFree && m_slots[slot].key != key) slot = (slot + 1) & mask;
    return slot;
}

void SilhouetteEdges::Toggle(std::uint16_t a, std::uint16_t b)
{
    const std::uint32_t key = PairKey(a, b);
    const std::size_t slot = find(key);
    if (m_slots[slot].edge == kFree) {
        m_slots[slot] = {key, static_cast<std::uint32_t>(m_edges.size())};
        m_edges.push_back({a, b});
        // Growing after the insert keeps at most half the slots in use: with 256 slots, the 129th
        // edge doubles the table to 512.
        if (2 * m_edges.size() > m_slots.size()) grow();
        return;
    }
    const std::uint32_t index = m_slots[slot].edge;
    erase(slot);
    // Moving the last edge into the hole keeps m_edges dense. The moved edge's slot is found by
    // its key and given its new index.
    if (index + 1 != m_edges.size()) {
        const Edge last = m_edges.back();
        m_edges[index] = last;
        m_slots[find(PairKey(last.a, last.b))].edge = index;
    }
    m_edges.pop_back();
}

// Backward-shift deletion: later entries of the probe run move up into the hole unless
// their home lies after it, so every probe still ends at the first empty slot.
void SilhouetteEdges::erase(std::size_t slot)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = slot;
    for (std::size_t next = (hole + 1) & mask; m_slots[next].edge != kFree; next = (next + 1) & mask) {
        const std::size_t wanted = home(m_slots[next].key);
        // (next - wanted) & mask is the entry's wrapped distance from its home. With hole 10 and
        // next 12, an entry whose home is 9 moves up (3 >= 2), but one whose home is 11 stays (1 <
        // 2).
        if (((next - wanted) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole].edge = kFree;
}

void SilhouetteEdges::grow()
{
    // Every slot is rebuilt from m_edges. One less bit of shift gives home one more bit, matching
    // the doubled size.
    m_slots.assign(m_slots.size() * 2, Slot{0, kFree});
    --m_shift;
    for (std::size_t index = 0; index < m_edges.size(); ++index) {
        const std::uint32_t key = PairKey(m_edges[index].a, m_edges[index].b);
        m_slots[find(key)] = {key, static_cast<std::uint32_t>(index)};
    }
}
