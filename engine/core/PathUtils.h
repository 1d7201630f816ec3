#pragma once

#include <cstddef>

// Text and path helpers. Each returns a pointer into a buffer of its own that the next call
// of the same function overwrites; callers copy what they keep. Both '/' and '\' separate
// path components; joining puts a '/' between directory and file.

// The formatted text, at most 511 characters.
const char* MakeString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The file name after the last separator, at most 63 characters (collection stops there).
// Without keepExtension the name ends at its first '.'.
const char* IsolateFilename(const char* path, int keepExtension);

// The path (cut to 255 characters) up to its last separator, which is dropped; the empty
// text when there is none.
const char* IsolateDirectory(const char* path);

// The last three characters of the path, or the whole path when it is shorter.
const char* IsolateExtension(const char* path);

// path, '/', file, cut to 255 characters in all. A path that already ends in a separator
// still gets one more.
const char* MergePathAndFilename(const char* path, const char* file);

// Whether path is absolute on this platform (begins with '/'). A leading backslash is not:
// scripts written on Windows mean a path on the current drive by it.
bool IsAbsolutePath(const char* path);

// The path that name stands for in directory: name as it stands when it is absolute or the
// directory is empty, otherwise directory, '/', name as MergePathAndFilename joins them. Cut
// to 255 characters; fits (may be null) tells whether the whole path fitted. Null texts
// read as empty. Every place that looks for a file relative to a directory joins this way.
const char* JoinPath(const char* directory, const char* name, bool* fits = nullptr);

// Asks the user for an existing file (title "Open", all files, starting in the current
// content directory). The chosen path, at most 511 characters, or the empty text when the
// prompt is cancelled or none can be shown.
const char* PromptForFilename();

// Converts a NUL-terminated wide text to UTF-8, writing at most outSize bytes; the result
// is NUL-terminated whenever outSize > 0 and never ends inside a character.
void wchar2TCHAR(const wchar_t* text, char* out, int outSize);

bool IsPathSeparator(char c);
