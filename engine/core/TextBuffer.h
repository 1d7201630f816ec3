#pragma once

#include <cstddef>
#include <cstring>

// Copies source into a fixed buffer of capacity bytes, cutting it silently to capacity - 1
// characters; the result is always NUL-terminated. The engine's fixed-size texts (names,
// tokens, paths) are all filled this way.
inline void CopyText(char* destination, std::size_t capacity, const char* source)
{
    if (capacity == 0) return;
    std::size_t length = source != nullptr ? std::strlen(source) : 0;
    if (length >= capacity) length = capacity - 1;
    if (length > 0) std::memmove(destination, source, length);
    destination[length] = '\0';
}

// text, or the empty text for null: how the engine reads a null text it is handed.
inline const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

template <std::size_t N>
void CopyText(char (&destination)[N], const char* source)
{
    CopyText(destination, N, source);
}
