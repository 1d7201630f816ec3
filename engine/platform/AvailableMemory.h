#pragma once

#include <cstdint>

// The bytes of memory the process can still take before the kernel runs short: the system's
// available memory, or less where the process's control group holds it to less. 0 when
// neither can be read.
std::uint64_t AvailableMemoryBytes();
