/*
 * Asks the user for a file path. A host-installed prompt takes precedence; without one, a desktop
 * chooser (zenity, then kdialog) is spawned when a display is present, and its standard output
 * gives the chosen path.
 */
#include "core/FilePrompt.h"

#include "core/TextBuffer.h"

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

HostFilePrompt g_prompt = nullptr;

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Runs the chooser with its own argument list and reads the chosen path from its output.
bool RunChooser(const char* const* arguments, std::string& chosen)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and both original pipe descriptors are
    // closed, so only stdout keeps the pipe open.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, const_cast<char* const*>(arguments),
                                     environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read reports end of file once the child has exited.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return false;
    }
    // Reading continues until end of file or a read error, collecting all output.
    char chunk[512];
    ssize_t got;
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) chosen.append(chunk, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    // Reaps the child so that its exit status can be checked.
    waitpid(child, &status, 0);
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    // Trailing newlines and carriage returns have been stripped. Success needs exit status 0 and
    // some output, so a chooser that was cancelled fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !chosen.empty();
}

} // namespace

void SetFilePrompt(HostFilePrompt prompt) { g_prompt = prompt; }

HostFilePrompt InstalledFilePrompt() { return g_prompt; }

bool RunFilePrompt(const char* title, const char* filterName, const char* pattern, const char* initialDirectory,
                   char* out, int outSize)
{
    if (out == nullptr || outSize <= 0) return false;
    // out is emptied first, so every false return leaves it as an empty string.
    out[0] = '\0';
    if (g_prompt != nullptr) {
        if (g_prompt(title, filterName, pattern, initialDirectory, out, outSize) == 0) {
            out[0] = '\0';
            return false;
        }
        // Forces termination in case the host prompt filled the whole buffer.
        out[outSize - 1] = '\0';
        return true;
    }
    if (!HasDisplay()) return false;

    std::string start(initialDirectory != nullptr ? initialDirectory : "");
    // "data" becomes "data/" so that --filename names the directory itself.
    if (!start.empty() && start.back() != '/') start += '/';
    const std::string titleArgument = std::string("--title=") + title;
    const std::string startArgument = "--filename=" + start;
    // With filterName "All Files" and pattern "*", zenity gets "--file-filter=All Files | *" and
    // kdialog gets "*|All Files".
    const std::string filterArgument = std::string("--file-filter=") + filterName + " | " + pattern;
    const char* zenity[] = {"zenity", "--file-selection", titleArgument.c_str(), startArgument.c_str(),
                            filterArgument.c_str(), nullptr};
    const std::string kdialogFilter = std::string(pattern) + "|" + filterName;
    const char* kdialog[] = {"kdialog", "--title", title, "--getopenfilename", start.c_str(), kdialogFilter.c_str(),
                             nullptr};
    std::string chosen;
    // kdialog is tried only when zenity cannot be spawned or ends without a path.
    if (!RunChooser(zenity, chosen) && !RunChooser(kdialog, chosen)) return false;
    CopyText(out, static_cast<std::size_t>(outSize), chosen.c_str());
    return true;
}
