/*
 * Checks DrawRangeIsValid, which accepts a draw only when its first index and its primitive count
 * fit inside the index array, every index used names an existing vertex, and the primitive type is
 * known. One table-driven test runs twelve cases over the same six indices, and a second test
 * shows that a draw with no index array is refused. Each case pairs its inputs with the expected
 * answer and names itself in the failure trace.
 */
#include "render/DrawRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct RangeCase {
    const char* what;
    PRIMITIVE_TYPE type;
    std::uint32_t first;
    std::uint32_t primitives;
    std::uint32_t indexCount;
    std::uint32_t vertexCount;
    // The answer DrawRangeIsValid is expected to give for this case.
    bool valid;
};

// Six indices 0..5 over six vertices unless a case says otherwise.
const RangeCase kCases[] = {
    {"two triangles exactly", PRIMITIVE_TRIANGLELIST, 0, 2, 6, 6, true},
    {"a third triangle past the end", PRIMITIVE_TRIANGLELIST, 0, 3, 6, 6, false},
    {"a triangle from the middle", PRIMITIVE_TRIANGLELIST, 3, 1, 6, 6, true},
    {"a first index past the count", PRIMITIVE_TRIANGLELIST, 4, 1, 6, 6, false},
    {"a strip of four triangles", PRIMITIVE_TRIANGLESTRIP, 0, 4, 6, 6, true},
    {"a strip of five triangles", PRIMITIVE_TRIANGLESTRIP, 0, 5, 6, 6, false},
    {"three lines", PRIMITIVE_LINELIST, 0, 3, 6, 6, true},
    {"four lines", PRIMITIVE_LINELIST, 0, 4, 6, 6, false},
    {"an index naming a missing vertex", PRIMITIVE_TRIANGLELIST, 0, 2, 6, 5, false},
    {"nothing to draw", PRIMITIVE_TRIANGLESTRIP, 6, 0, 6, 6, true},
    {"a count that would wrap", PRIMITIVE_TRIANGLELIST, 0, 0x60000000u, 6, 6, false},
    {"an unknown type", static_cast<PRIMITIVE_TYPE>(7), 0, 1, 6, 6, false},
};

TEST(DrawRangeTest, AcceptsOnlyRangesInsideTheIndicesAndVertices)
{
    std::vector<std::uint16_t> indices = {0, 1, 2, 3, 4, 5};
    // By the table, a list of n triangles takes 3n indices, so three need 9 of the 6. A strip
    // takes n + 2, so four fit and five need 7. Three triangles from index 3 would end at 6, and
    // one from index 4 ends at 7.
    for (const RangeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        PrimitiveInfo info;
        info.indices = indices.data();
        info.indexCount = c.indexCount;
        info.firstIndex = c.first;
        info.primitiveCount = c.primitives;
        info.primitiveType = c.type;
        // Each case uses the same index values; only the counts, first index, type and vertex
        // count change.
        EXPECT_EQ(DrawRangeIsValid(info, c.vertexCount), c.valid);
    }
}

// The counts alone would fit three vertices, so the refusal comes from the index pointer left at
// its default.
TEST(DrawRangeTest, NoIndexArrayIsNoRange)
{
    PrimitiveInfo info;
    info.indexCount = 3;
    info.primitiveCount = 1;
    EXPECT_FALSE(DrawRangeIsValid(info, 3));
}

} // namespace
