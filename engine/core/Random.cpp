#include "core/Random.h"

#include <cstdint>

namespace {

// Constant-initialised, so a reload of the library starts the sequence again.
constinit std::uint32_t s_state = 1;

} // namespace

namespace Random {

int Next()
{
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7fffu);
}

float NextFraction() { return static_cast<float>(Next()) / 32767.0f; }

void Reset() { s_state = 1; }

} // namespace Random
