#pragma once

#include <cstdint>
#include <vector>

// The silhouette of a set of triangles while it is built: Toggle adds the edge (a, b) unless
// the set holds it in either direction, in which case that entry leaves and the last entry
// takes its place. Toggling every edge of the triangles that face a light leaves the edges
// only one of them has. Edges are found through an open-addressed table keyed on the
// unordered pair, which grows with the set and is kept (not freed) across Clear.
class SilhouetteEdges {
public:
    struct Edge {
        std::uint16_t a;
        std::uint16_t b;
    };

    SilhouetteEdges();

    void Clear();
    void Toggle(std::uint16_t a, std::uint16_t b);
    // In the order the toggles left them.
    const std::vector<Edge>& Edges() const { return m_edges; }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    struct Slot {
        std::uint32_t key;
        std::uint32_t edge;  // index into m_edges, kFree for an empty slot
    };

    std::size_t home(std::uint32_t key) const;
    // The slot holding key, or the empty slot where the probe for it ends.
    std::size_t find(std::uint32_t key) const;
    void erase(std::size_t slot);
    void grow();

    std::vector<Edge> m_edges;
    std::vector<Slot> m_slots;  // a power of two long, at most half full
    unsigned m_shift = 0;
};
