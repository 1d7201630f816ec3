/*
 * Counts the indices a draw needs from its primitive type and checks them against the index array
 * and the vertex count.
 */
#include "render/DrawRange.h"

std::uint64_t IndicesNeeded(PRIMITIVE_TYPE type, std::uint32_t count)
{
    if (count == 0) return 0;
    switch (type) {
    case PRIMITIVE_TRIANGLELIST: return 3ull * count;
    // Widened first, so a count of 0xFFFFFFFF gives 0x100000001 instead of wrapping to 1.
    case PRIMITIVE_TRIANGLESTRIP: return static_cast<std::uint64_t>(count) + 2;
    case PRIMITIVE_LINELIST: return 2ull * count;
    }
    return 0;
}

bool DrawRangeIsValid(const PrimitiveInfo& info, std::uint32_t vertexCount)
{
    const std::uint64_t needed = IndicesNeeded(info.primitiveType, info.primitiveCount);
    // An unknown type with a non-zero count is refused here.
    if (needed == 0) return info.primitiveCount == 0;
    if (info.indices == nullptr || static_cast<std::uint64_t>(info.firstIndex) + needed > info.indexCount) return false;
    const std::uint16_t* index = info.indices + info.firstIndex;
    for (std::uint64_t i = 0; i < needed; ++i)
        if (index[i] >= vertexCount) return false;
    return true;
}
