#pragma once

// Dunmoor's own copies of the engine's text and path helpers. Each returns a pointer into a
// buffer of its own that the next call of the same function overwrites; callers copy what
// they keep. Both '/' and '\' separate path components; joining puts a '/' between
// directory and file.

// The formatted text, at most 511 characters.
const char* MakeString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The file name after the last separator, cut to 63 characters, however long the
// directories before it are.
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

// The program asks for files through its own dialogs, so this copy never prompts: it
// always answers with the empty text, as a cancelled prompt does.
const char* PromptForFilename();

bool IsPathSeparator(char c);
bool ContainsPathSeparator(const char* path);
