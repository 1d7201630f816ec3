#pragma once

#include <X11/Xlib.h>

// Catches the X protocol errors that one display connection causes while the trap exists.
// Xlib reports errors through one process-wide handler whose default ends the process, so
// the engine wraps every call that can fail in a trap: the trap installs its own handler,
// records errors of its connection, and hands errors of every other connection (the
// host's) to the handler that was installed before. Leaving the trap syncs the
// connection, so late errors of the wrapped calls are caught too (no round trip when a
// reply already answered the last request), and puts the previous handler back. Traps
// nest; single-threaded, as the engine is.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);  // display is not owned and outlives the trap
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has handled every request sent so far; true when one of them
    // failed since the trap was made or last cleared.
    bool Failed();
    // The first recorded error (error_code 0 when none).
    const XErrorEvent& FirstError() const { return m_firstError; }
    // The server's name for the first error ("BadWindow", ...), "no error" when none.
    const char* FirstErrorText();
    void Clear();

private:
    static int HandleError(Display* display, XErrorEvent* event);
    // Waits for the server to handle every request sent so far, unless it already has.
    void settle();

    Display* m_display;
    X11ErrorTrap* m_outer;
    int (*m_previousHandler)(Display*, XErrorEvent*);
    XErrorEvent m_firstError{};
    char m_errorText[80] = {};
};
