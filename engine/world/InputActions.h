#pragma once

#include <cstddef>
#include <cstring>

// The slot of action in a table of action names (exact, case-sensitive); -1 when the table
// does not name it. Objects that input steers keep their bound identifiers in the same slots.
template <std::size_t N>
int FindInputAction(const char* const (&names)[N], const char* action)
{
    if (action == nullptr) return -1;
    for (std::size_t slot = 0; slot < N; ++slot) {
        if (std::strcmp(action, names[slot]) == 0) return static_cast<int>(slot);
    }
    return -1;
}
