#pragma once

#include "render/PrimitiveInfo.h"

#include <cstdint>
#include <vector>

// One draw call of a static primitive info whose primitive count exceeds what the device
// takes per call: a range of the info's indices and the vertices it reads.
struct SplitPiece {
    std::uint32_t startIndex = 0;  // into the whole index array
    std::uint32_t primitiveCount = 0;
    std::uint32_t minVertex = 0;    // smallest index the piece reads
    std::uint32_t vertexCount = 0;  // largest - smallest + 1
};

// Cuts primitiveCount primitives from firstIndex on into pieces of at most maximum
// primitives (a maximum of 0 counts as 1). A triangle list piece takes 3 x count indices.
// A strip piece takes count + 2 indices; the next one starts at the next triangle, or one
// triangle earlier when that one is odd (so that every piece starts on an even triangle and
// keeps the strip's winding), and only the new triangles count as drawn. False, with no
// pieces, for line lists and other types.
bool PlanSplit(PRIMITIVE_TYPE type, const std::uint16_t* indices, std::uint32_t firstIndex,
               std::uint32_t primitiveCount, std::uint32_t maximum, std::vector<SplitPiece>& pieces);
