#pragma once

// The library-wide stack of content directories that decides where relative file names are
// looked for, and the directory of the most recently loaded script. Entries hold at most
// 127 characters.
class ContentDirectoryStack {
public:
    // Pushes directory and logs "Content directory set to '%s'\n" at LOG_MEDIUM.
    static void Push(const char* directory);
    // Pushes the current top joined with subdirectory by JoinPath (just subdirectory on an
    // empty stack, an empty top or an absolute subdirectory).
    static void Append(const char* subdirectory);
    // Removes the top, if any, and logs the new top (the empty text when none is left).
    static void Pop();
    // The top entry, or "./" when the stack is empty.
    static const char* Current();
    static int Depth();
    static void Clear();

    static void SetScriptDirectory(const char* directory);
    static const char* ScriptDirectory();
};
