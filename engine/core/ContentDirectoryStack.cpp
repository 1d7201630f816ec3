/*
 * Keeps a process-wide stack of fixed 128-byte directory entries, plus a separate script
 * directory. Push and Pop log the resulting top, and Append builds each new entry from the current
 * top through JoinPath.
 */
#include "core/ContentDirectoryStack.h"

#include "core/Log.h"
#include "core/PathUtils.h"
#include "core/TextBuffer.h"

#include <array>
#include <vector>

namespace {

using DirectoryName = std::array<char, 128>;

// Built on first use, so the stack exists before any other file's static initialiser can call
// Push.
std::vector<DirectoryName>& Stack()
{
    static std::vector<DirectoryName> stack;
    return stack;
}

char g_scriptDirectory[128] = {};

void LogTop()
{
    Vek::Log::Message(Vek::LOG_MEDIUM, "Content directory set to '%s'\n",
                      Stack().empty() ? "" : Stack().back().data());
}

} // namespace

void ContentDirectoryStack::Push(const char* directory)
{
    DirectoryName entry;
    // The text is copied into the entry, so the caller's buffer may be reused afterwards.
    CopyText(entry.data(), entry.size(), directory);
    Stack().push_back(entry);
    LogTop();
}

void ContentDirectoryStack::Append(const char* subdirectory)
{
    if (Stack().empty()) {
        Push(subdirectory);
        return;
    }
    // JoinPath returns a shared buffer, and Push copies it at once; with top "data",
    // Append("maps") pushes "data/maps".
    Push(JoinPath(Stack().back().data(), subdirectory));
}

void ContentDirectoryStack::Pop()
{
    if (Stack().empty()) return;
    Stack().pop_back();
    LogTop();
}

const char* ContentDirectoryStack::Current() { return Stack().empty() ? "./" : Stack().back().data(); }

int ContentDirectoryStack::Depth() { return static_cast<int>(Stack().size()); }

// Unlike Pop, clearing logs nothing.
void ContentDirectoryStack::Clear() { Stack().clear(); }

void ContentDirectoryStack::SetScriptDirectory(const char* directory) { CopyText(g_scriptDirectory, directory); }

const char* ContentDirectoryStack::ScriptDirectory() { return g_scriptDirectory; }
