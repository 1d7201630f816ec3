#pragma once

#include <vek/ErrorCode.h>

#include <cstdint>

struct _XDisplay;
using XDisplay = struct _XDisplay;  // Xlib's Display
using XWindowId = unsigned long;  // Xlib's Window
class X11ErrorTrap;

// The host's X window seen through the engine's own display connection: the window id is
// checked when it is opened, and every request the engine sends about the window is
// wrapped in an error trap, so a bad or vanished window is reported, never the end of the
// process. The window itself belongs to the host; this class only opens and closes its
// connection, a blank cursor and its pointer grab.
// Xlib stays out of this header: its type Window would clash with the engine's component.
class X11HostWindow {
public:
    X11HostWindow() = default;
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    // Opens a connection to the default display and checks that id names a window there;
    // reports the failure and returns it otherwise.
    ERROR_CODE Open(XWindowId id);
    void Close();

    XDisplay* GetDisplay() const { return m_display; }  // owned; null until opened
    XWindowId GetId() const { return m_id; }
    // The client size read when opened.
    std::uint32_t OpenedWidth() const { return m_openedWidth; }
    std::uint32_t OpenedHeight() const { return m_openedHeight; }
    // False when the window has a parent other than the root (or a window manager's frame)
    // or is transient for another window.
    bool IsTopLevel();

    // Shows the cursor and releases the pointer grab; idempotent.
    void ShowCursor();
    // Hides the cursor over the window and confines the pointer to it through a pointer
    // grab; false when the grab was refused (window not viewable, another grab active).
    bool HideAndConfineCursor();

    // Asks the window manager to put the window into or out of its fullscreen state.
    bool RequestFullscreen(bool on);
    // Moves and sizes the window (position relative to the root).
    bool Place(int x, int y, std::uint32_t width, std::uint32_t height);
    // The position and size the window had when opened.
    int OpenedX() const { return m_openedX; }
    int OpenedY() const { return m_openedY; }

private:
    bool readGeometry(X11ErrorTrap& trap);
    unsigned long blankCursor();

    XDisplay* m_display = nullptr;
    XWindowId m_id = 0;
    unsigned long m_blankCursor = 0;
    bool m_grabbed = false;
    int m_openedX = 0;
    int m_openedY = 0;
    std::uint32_t m_openedWidth = 0;
    std::uint32_t m_openedHeight = 0;
};
