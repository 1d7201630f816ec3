#pragma once

#include <vek/Engine.h>

// The engine's "open an existing file" prompt. A host can install its own dialog; without
// one the desktop's chooser program is started (directly, with an argument list, never
// through a shell) when a display is available, and otherwise the prompt counts as
// cancelled. Returns true with the chosen path in out (cut to outSize - 1 characters).
bool RunFilePrompt(const char* title, const char* filterName, const char* pattern, const char* initialDirectory,
                   char* out, int outSize);

void SetFilePrompt(FilePromptFunction prompt);
FilePromptFunction InstalledFilePrompt();
