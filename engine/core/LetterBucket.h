#pragma once

#include <cstdlib>

// The bucket (0-25) of a name in the engine's letter-keyed tables: its first character taken
// as a signed byte, lower-case letters folded onto upper case, distance from 'A', modulo 26.
inline int LetterBucket(const char* name)
{
    int key = static_cast<signed char>(name[0]);
    if (key > 'Z') key -= 32;
    return std::abs(key - 'A') % 26;
}
