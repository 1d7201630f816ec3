/*
 * The constructor starts Xvfb as a child process and passes it the write end of a pipe through
 * -displayfd. It then reads the display number back, and sets name only if a number arrives before
 * the limit. Running needs both a live child and a name. Stop kills and reaps the server, and the
 * destructor calls it. LockCapsLock opens and closes its own client connection.
 */
#include "VirtualDisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The limit applies to each poll, so each character read can wait up to 30 seconds.
constexpr int START_LIMIT_MS = 30000;

// Reads the display number Xvfb writes to its -displayfd once it accepts connections.
std::string ReadDisplayNumber(int descriptor)
{
    std::string number;
    while (true) {
        pollfd waiting{descriptor, POLLIN, 0};
        const int ready = poll(&waiting, 1, START_LIMIT_MS);
        if (ready < 0 && errno == EINTR) continue;
        // A timeout, a poll error or end of file gives an empty string; "99\n" gives "99".
        if (ready <= 0) return std::string();
        char c = 0;
        if (read(descriptor, &c, 1) != 1) return std::string();
        if (c == '\n') return number;
        number += c;
    }
}

}  // namespace

VirtualDisplay::VirtualDisplay()
{
    const std::string program = XVFB_PROGRAM;
    // An empty or non-executable XVFB_PROGRAM leaves server at -1, so Running is false.
    if (program.empty() || access(program.c_str(), X_OK) != 0) return;
    int channel[2];
    if (pipe(channel) != 0) return;
    const std::string descriptor = std::to_string(channel[1]);

    server = fork();
    if (server == 0) {
        close(channel[0]);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        // -noreset: the keyboard state set by one client outlives its connection.
        execl(program.c_str(), "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
              "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end, so if Xvfb dies the read sees end of file at once instead
    // of waiting out the limit.
    close(channel[1]);
    if (server > 0) {
        const std::string number = ReadDisplayNumber(channel[0]);
        if (!number.empty()) name = ":" + number;
    }
    close(channel[0]);
}

VirtualDisplay::~VirtualDisplay() { Stop(); }

void VirtualDisplay::Stop()
{
    // Covers a server never started, a failed fork and a second Stop, so Stop can be called again
    // safely.
    if (server <= 0) return;
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    server = -1;
}

bool VirtualDisplay::LockCapsLock() const
{
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    const bool locked = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask) != 0;
    // XSync makes the server handle the lock before the connection closes; -noreset keeps the
    // state after that.
    XSync(display, False);
    XCloseDisplay(display);
    return locked;
}
