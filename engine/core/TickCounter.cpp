/*
 * Reads time from a replaceable source and falls back to the monotonic clock when none is set.
 */
#include "core/TickCounter.h"

#include <time.h>

namespace {

TickCountSource g_source = nullptr;

std::uint32_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t milliseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the count wraps every 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(milliseconds);
}

} // namespace

std::uint32_t TickCount() { return g_source != nullptr ? g_source() : MonotonicMilliseconds(); }

void SetTickCountSource(TickCountSource source) { g_source = source; }
