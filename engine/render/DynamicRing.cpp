/*
 * Example: capacity 10, used 8, count 4 restarts at 0 with discard, leaving used 4.
 */
#include "render/DynamicRing.h"

bool DynamicRing::Place(std::uint32_t count, Slot& slot)
{
    if (count > m_capacity) return false;
    if (m_capacity - m_used < count) {
        slot = Slot{0, true};
        m_used = count;
        return true;
    }
    slot = Slot{m_used, false};
    m_used += count;
    return true;
}
