/*
 * Implements the path and text helpers, each writing its result into a static buffer of its own
 * that the next call overwrites. CopyCut is the shared truncating copy: it keeps as much of the
 * source as fits and always ends it with a terminator.
 */
#include "PathHelpers.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

void CopyCut(char* destination, std::size_t capacity, const char* source)
{
    std::size_t length = std::strlen(source);
    // capacity must be at least 1; a 70-character name copied into the 64-byte buffer keeps its
    // first 63 characters.
    if (length >= capacity) length = capacity - 1;
    // memmove copies correctly even when source and destination overlap.
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

bool ContainsPathSeparator(const char* path)
{
    for (const char* c = path; *c != '\0'; ++c) {
        if (IsPathSeparator(*c)) return true;
    }
    return false;
}

const char* MakeString(const char* format, ...)
{
    static char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

const char* IsolateFilename(const char* path, int keepExtension)
{
    static char buffer[64];
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (IsPathSeparator(*c)) name = c + 1;
    }
    CopyCut(buffer, sizeof buffer, name);
    if (keepExtension == 0) {
        // Cuts at the first dot, so "hill.v2.raw" gives "hill".
        if (char* dot = std::strchr(buffer, '.')) *dot = '\0';
    }
    return buffer;
}

const char* IsolateDirectory(const char* path)
{
    static char buffer[256];
    CopyCut(buffer, sizeof buffer, path);
    char* lastSeparator = nullptr;
    for (char* c = buffer; *c != '\0'; ++c) {
        if (IsPathSeparator(*c)) lastSeparator = c;
    }
    // "maps/hill.raw" gives "maps"; with no separator, as in "hill.raw", the result is the empty
    // text.
    if (lastSeparator != nullptr) *lastSeparator = '\0';
    else buffer[0] = '\0';
    return buffer;
}

const char* IsolateExtension(const char* path)
{
    static char buffer[4];
    const std::size_t length = std::strlen(path);
    // Takes the last three characters: "hill.raw" gives "raw", while "ab" is kept whole.
    CopyCut(buffer, sizeof buffer, length > 3 ? path + length - 3 : path);
    return buffer;
}

const char* MergePathAndFilename(const char* path, const char* file)
{
    static char buffer[256];
    // snprintf cuts the joined text to 255 characters and always terminates it.
    std::snprintf(buffer, sizeof buffer, "%s/%s", path, file);
    return buffer;
}

const char* PromptForFilename()
{
    static const char empty[] = "";
    return empty;
}
