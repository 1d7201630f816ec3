#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock as a wrapping 32-bit count.
std::uint32_t TickCount();

// Replaces the clock (null restores the system's). Tests use it to step time by hand.
using TickCountSource = std::uint32_t (*)();
void SetTickCountSource(TickCountSource source);
