#pragma once

#include <cstdint>

// Space in a write-only dynamic buffer handed out front to back: an upload goes behind the
// previous ones while it fits, otherwise the buffer is discarded and it starts again at 0.
// An upload larger than the whole buffer is refused.
class DynamicRing {
public:
    struct Slot {
        std::uint32_t start = 0;  // elements from the buffer's start
        bool discard = false;     // the buffer's former contents are given up
    };

    explicit DynamicRing(std::uint32_t capacity = 0) : m_capacity(capacity) {}

    // False (and nothing changed) when count exceeds the capacity.
    bool Place(std::uint32_t count, Slot& slot);
    void Reset() { m_used = 0; }
    std::uint32_t Capacity() const { return m_capacity; }
    std::uint32_t Used() const { return m_used; }

private:
    std::uint32_t m_capacity;
    std::uint32_t m_used = 0;
};
