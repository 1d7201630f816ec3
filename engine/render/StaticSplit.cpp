/*
 * Plans how a long indexed triangle list or strip is drawn in several calls. PlanSplit steps
 * through the triangles at most maximum at a time. SetVertexRange scans each piece's indices for
 * the smallest and largest vertex it reads.
 */
#include "render/StaticSplit.h"

#include <algorithm>

namespace {

void SetVertexRange(const std::uint16_t* indices, std::uint64_t indexCount, SplitPiece& piece)
{
    const std::uint16_t* begin = indices + piece.startIndex;
    const auto [low, high] = std::minmax_element(begin, begin + indexCount);
    piece.minVertex = *low;
    // For example, indices 4, 9, 6 give minVertex 4 and vertexCount 9 - 4 + 1 = 6.
    piece.vertexCount = static_cast<std::uint32_t>(*high - *low) + 1;
}

} // namespace

bool PlanSplit(PRIMITIVE_TYPE type, const std::uint16_t* indices, std::uint32_t firstIndex,
               std::uint32_t primitiveCount, std::uint32_t maximum, std::vector<SplitPiece>& pieces)
{
    pieces.clear();
    if (type != PRIMITIVE_TRIANGLELIST && type != PRIMITIVE_TRIANGLESTRIP) return false;
    maximum = std::max<std::uint32_t>(maximum, 1);
    std::uint32_t triangle = 0;  // the first triangle of the next piece
    while (triangle < primitiveCount) {
        SplitPiece piece;
        piece.primitiveCount = std::min(primitiveCount - triangle, maximum);
        const std::uint32_t step = type == PRIMITIVE_TRIANGLELIST ? 3 : 1;
        piece.startIndex = firstIndex + triangle * step;
        SetVertexRange(indices, IndicesNeeded(type, piece.primitiveCount), piece);
        pieces.push_back(piece);
        // Example: a strip of 10 triangles with maximum 3 gives pieces starting at triangles 0, 2,
        // 4, 6 and 8, with counts 3, 3, 3, 3 and 2. The next - 1 > triangle test keeps a
        // one-triangle piece from stepping back onto its own start forever.
        std::uint32_t next = triangle + piece.primitiveCount;
        // An odd strip triangle is wound the other way: the next piece redraws the last one.
        if (type == PRIMITIVE_TRIANGLESTRIP && next < primitiveCount && next % 2 != 0 && next - 1 > triangle) --next;
        triangle = next;
    }
    return true;
}
