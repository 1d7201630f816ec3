/*
 * Text helpers for file paths and formatted strings. Most of them return a pointer to their own
 * static buffer, which the next call to the same function overwrites, so a result must be copied
 * before that function is called again. Both '/' and '\\' count as separators when a path is
 * split, while MergePathAndFilename and JoinPath always join with '/'.
 */
#include "core/PathUtils.h"

#include "core/ContentDirectoryStack.h"
#include "core/FilePrompt.h"
#include "core/TextBuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

const char* MakeString(const char* format, ...)
{
    static char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    // Output beyond 511 characters is cut.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

const char* IsolateFilename(const char* path, int keepExtension)
{
    static char buffer[64];
    std::size_t collected = 0;
    // Scanning also stops once 63 characters have been collected.
    for (const char* c = path; *c != '\0' && collected < sizeof buffer - 1; ++c) {
        // A separator restarts collection, so only the text after the last separator remains;
        // "maps\\level1.map" gives "level1.map".
        if (IsPathSeparator(*c)) collected = 0;
        else buffer[collected++] = *c;
    }
    buffer[collected] = '\0';
    if (keepExtension == 0) {
        // The cut is at the first dot, so "a.b.c" without its extension becomes "a".
        if (char* dot = std::strchr(buffer, '.')) *dot = '\0';
    }
    return buffer;
}

const char* IsolateDirectory(const char* path)
{
    static char buffer[256];
    CopyText(buffer, path);
    char* lastSeparator = nullptr;
    for (char* c = buffer; *c != '\0'; ++c) {
        if (IsPathSeparator(*c)) lastSeparator = c;
    }
    if (lastSeparator != nullptr) *lastSeparator = '\0';
    else buffer[0] = '\0';
    return buffer;
}

const char* IsolateExtension(const char* path)
{
    static char buffer[4];
    const std::size_t length = std::strlen(path);
    // Keeps the last three characters whatever they are; "skin.tga" gives "tga", and paths of
    // three characters or fewer are kept whole.
    CopyText(buffer, length > 3 ? path + length - 3 : path);
    return buffer;
}

const char* MergePathAndFilename(const char* path, const char* file)
{
    static char buffer[256];
    // Output beyond 255 characters is cut.
    std::snprintf(buffer, sizeof buffer, "%s/%s", path, file);
    return buffer;
}

bool IsAbsolutePath(const char* path) { return path != nullptr && path[0] == '/'; }

const char* JoinPath(const char* directory, const char* name, bool* fits)
{
    static char buffer[256];
    directory = OrEmpty(directory);
    name = OrEmpty(name);
    // An absolute name, or any name with an empty directory, is used as it stands. ("data",
    // "maps/a.map") gives "data/maps/a.map", and ("data", "/tmp/a") gives "/tmp/a".
    const bool standsAlone = IsAbsolutePath(name) || directory[0] == '\0';
    const int length = standsAlone ? std::snprintf(buffer, sizeof buffer, "%s", name)
                                   : std::snprintf(buffer, sizeof buffer, "%s/%s", directory, name);
    // fits is false when the result was cut to 255 characters.
    if (fits != nullptr) *fits = length >= 0 && static_cast<std::size_t>(length) < sizeof buffer;
    return buffer;
}

const char* PromptForFilename()
{
    static char buffer[512];
    // The prompt opens in the current content directory; a cancelled or failed prompt returns the
    // empty string.
    if (!RunFilePrompt("Open", "All Files", "*", ContentDirectoryStack::Current(), buffer, sizeof buffer))
        buffer[0] = '\0';
    return buffer;
}

void wchar2TCHAR(const wchar_t* text, char* out, int outSize)
{
    // A null or zero-sized out buffer is left alone, and null text gives "".
    if (out == nullptr || outSize <= 0) return;
    const std::size_t capacity = static_cast<std::size_t>(outSize) - 1;
    std::size_t used = 0;
    for (const wchar_t* c = text; c != nullptr && *c != L'\0'; ++c) {
        unsigned long code = static_cast<unsigned long>(*c);
        // Values beyond U+10FFFF and surrogate values are replaced by '?'.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = '?';
        char encoded[4];
        std::size_t length;
        if (code < 0x80) {
            encoded[0] = static_cast<char>(code);
            length = 1;
        } else if (code < 0x800) {
            // U+00E9 gives the bytes 0xC3 0xA9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
            encoded[0] = static_cast<char>(0xC0 | (code >> 6));
            encoded[1] = static_cast<char>(0x80 | (code & 0x3F));
            length = 2;
        } else if (code < 0x10000) {
            encoded[0] = static_cast<char>(0xE0 | (code >> 12));
            encoded[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            encoded[2] = static_cast<char>(0x80 | (code & 0x3F));
            length = 3;
        } else {
            encoded[0] = static_cast<char>(0xF0 | (code >> 18));
            encoded[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            encoded[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            encoded[3] = static_cast<char>(0x80 | (code & 0x3F));
            length = 4;
        }
        // Stops before any character whose bytes do not all fit, so no partial sequence is written
        // and out stays terminated.
        if (used + length > capacity) break;
        std::memcpy(out + used, encoded, length);
        used += length;
    }
    out[used] = '\0';
}
