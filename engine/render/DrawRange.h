#pragma once

#include "render/PrimitiveInfo.h"

#include <cstdint>

// The index range a draw takes, checked before any backend trusts it.

// Indices that count primitives of type take from the first index on: three per triangle of
// a list, count + 2 for a strip, two per line; 0 when count is 0 or the type is unknown.
std::uint64_t IndicesNeeded(PRIMITIVE_TYPE type, std::uint32_t count);

// True when the draw's indices lie within its index count and each of them names one of the
// vertexCount vertices.
bool DrawRangeIsValid(const PrimitiveInfo& info, std::uint32_t vertexCount);
