// The silhouette edge set against its plain form, a list searched from the front: the same
// edges in the same order after any sequence of toggles, through table growth and the
// backward shifts of removals.

#include "render/SilhouetteEdges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Pair = std::pair<std::uint16_t, std::uint16_t>;

// Removes the entry (a, b) or (b, a), the last entry moving into its place, or appends (a, b).
void PlainToggle(std::vector<Pair>& list, std::uint16_t a, std::uint16_t b)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == Pair{a, b} || list[i] == Pair{b, a}) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
    list.emplace_back(a, b);
}

std::vector<Pair> Listed(const SilhouetteEdges& edges)
{
    std::vector<Pair> listed;
    for (const SilhouetteEdges::Edge& edge : edges.Edges()) listed.emplace_back(edge.a, edge.b);
    return listed;
}

struct Sequence {
    const char* name;
    std::uint32_t toggles;
    std::uint16_t vertexRange;  // vertices drawn from [0, vertexRange]
};

TEST(SilhouetteEdges, MatchesThePlainListAfterAnySequenceOfToggles)
{
    // Few vertices: many cancels and long probe runs; many: growth up to thousands of edges;
    // the full range: keys at the ends of the 16-bit indices, degenerate edges (a, a).
    const Sequence sequences[] = {{"dense", 20000, 40}, {"sparse", 8000, 3000}, {"full range", 6000, 65535}};
    SilhouetteEdges edges;
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        std::mt19937 generator(7);
        std::uniform_int_distribution<int> vertex(0, sequence.vertexRange);
        std::vector<Pair> plain;
        edges.Clear();
        for (std::uint32_t i = 0; i < sequence.toggles; ++i) {
            const auto a = static_cast<std::uint16_t>(vertex(generator));
            const auto b = static_cast<std::uint16_t>(i % 3 == 0 ? a : vertex(generator));
            edges.Toggle(a, b);
            PlainToggle(plain, a, b);
            if (i % 997 == 0) {
                ASSERT_EQ(Listed(edges), plain) << "after toggle " << i;
            }
        }
        ASSERT_EQ(Listed(edges), plain);
        // Toggling each edge left once more, in either direction, empties the set.
        for (std::size_t i = plain.size(); i-- > 0;) edges.Toggle(plain[i].second, plain[i].first);
        EXPECT_TRUE(edges.Edges().empty());
    }
}

TEST(SilhouetteEdges, ClearForgetsEveryEdge)
{
    SilhouetteEdges edges;
    for (std::uint16_t v = 0; v < 1000; ++v) edges.Toggle(v, static_cast<std::uint16_t>(v + 1));
    edges.Clear();
    EXPECT_TRUE(edges.Edges().empty());
    edges.Toggle(1, 0);
    EXPECT_EQ(Listed(edges), (std::vector<Pair>{{1, 0}}));
}

} // namespace
