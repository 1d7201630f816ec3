/*
 * Opens a private Xlib connection and checks the host's window id by reading its attributes and
 * root position inside an X11ErrorTrap, then records that geometry. Each later request about the
 * window (cursor, pointer grab, fullscreen state, move and resize) runs inside a trap on the same
 * connection, so an X error turns into a false return. Close frees the grab and the blank cursor
 * before closing the connection. The request methods return early while the connection is closed.
 */
#include "platform/X11HostWindow.h"

#include "core/Error.h"
#include "core/TextBuffer.h"
#include "platform/X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace {

// Action codes of the EWMH _NET_WM_STATE client message.
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;

// Used only for messages; XOpenDisplay(nullptr) reads DISPLAY itself.
const char* DisplayName()
{
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
}

bool HasProperty(Display* display, Window id, const char* name)
{
    // With True, an atom that was never interned means no window can carry the property, and no
    // atom is created.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // A zero length reads no data; the returned type alone says whether the property exists.
    const int status = XGetWindowProperty(display, id, atom, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                          &remaining, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type != None;
}

} // namespace

X11HostWindow::~X11HostWindow() { Close(); }

ERROR_CODE X11HostWindow::Open(XWindowId id)
{
    // Closing first lets Open be called again without leaking a connection.
    Close();
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) return BaseError(ERROR_FAILED, "X11 window: cannot open display '%s'", DisplayName());
    m_id = id;
    char problem[80] = "no window id given";
    if (id != 0) {
        X11ErrorTrap trap(m_display);
        if (readGeometry(trap)) return ERROR_NONE;
        // Copied now, because the text lives in the trap, which ends with this block.
        CopyText(problem, trap.FirstErrorText());
    }
    BaseError(ERROR_INVALID_ARGUMENT, "X11 window: 0x%lx is not a window on display '%s' (%s)", id, DisplayName(),
              problem);
    // A failed Open leaves the object closed, as if it had never been opened.
    Close();
    return ERROR_INVALID_ARGUMENT;
}

bool X11HostWindow::readGeometry(X11ErrorTrap& trap)
{
    XWindowAttributes attributes;
    // XGetWindowAttributes returns 0 on failure, and Failed() syncs to catch errors that arrive
    // later.
    if (XGetWindowAttributes(m_display, m_id, &attributes) == 0 || trap.Failed()) return false;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    // Maps the window's origin to root coordinates, the position that OpenedX and OpenedY report.
    XTranslateCoordinates(m_display, m_id, attributes.root, 0, 0, &rootX, &rootY, &child);
    if (trap.Failed()) return false;
    m_openedX = rootX;
    m_openedY = rootY;
    m_openedWidth = static_cast<std::uint32_t>(attributes.width);
    m_openedHeight = static_cast<std::uint32_t>(attributes.height);
    return true;
}

void X11HostWindow::Close()
{
    if (m_display == nullptr) return;
    {
        X11ErrorTrap trap(m_display);
        if (m_grabbed) XUngrabPointer(m_display, CurrentTime);
        if (m_blankCursor != 0) {
            XUndefineCursor(m_display, m_id);
            XFreeCursor(m_display, m_blankCursor);
        }
    }
    m_grabbed = false;
    m_blankCursor = 0;
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_id = 0;
}

bool X11HostWindow::IsTopLevel()
{
    if (m_display == nullptr) return false;
    X11ErrorTrap trap(m_display);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    const Status queried = XQueryTree(m_display, m_id, &root, &parent, &children, &count);
    if (children != nullptr) XFree(children);
    Window owner = 0;
    const bool transient = XGetTransientForHint(m_display, m_id, &owner) != 0 && owner != 0;
    // A window manager reparents top-level windows into its frames and marks them WM_STATE.
    const bool managed = HasProperty(m_display, m_id, "WM_STATE");
    // Checked after all three queries, so one sync covers them.
    if (queried == 0 || trap.Failed()) return false;
    // For example, a window reparented into a manager's frame has a non-root parent but carries
    // WM_STATE, so it counts as top-level.
    return !transient && (parent == root || managed);
}

unsigned long X11HostWindow::blankCursor()
{
    if (m_blankCursor != 0) return m_blankCursor;
    // One zero bit serves as both source and mask, so the 1x1 cursor shows no pixel.
    static const char kNoBits[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(m_display, m_id, kNoBits, 1, 1);
    // A return of 0 leaves the cursor undefined, and the grab below then passes 0 as its cursor.
    if (empty == None) return 0;
    XColor black{};
    m_blankCursor = XCreatePixmapCursor(m_display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(m_display, empty);
    return m_blankCursor;
}

void X11HostWindow::ShowCursor()
{
    if (m_display == nullptr) return;
    X11ErrorTrap trap(m_display);
    if (m_grabbed) XUngrabPointer(m_display, CurrentTime);
    m_grabbed = false;
    XUndefineCursor(m_display, m_id);
}

bool X11HostWindow::HideAndConfineCursor()
{
    if (m_display == nullptr) return false;
    X11ErrorTrap trap(m_display);
    const Cursor blank = blankCursor();
    if (blank != 0) XDefineCursor(m_display, m_id, blank);
    const unsigned pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    // Without owner events: with them the server hands each raw motion event to the grab as
    // well as to the root's raw motion selection, and every move would count twice.
    const int grab =
        XGrabPointer(m_display, m_id, False, pointerEvents, GrabModeAsync, GrabModeAsync, m_id, blank, CurrentTime);
    // Only a grab that succeeded is remembered, so ShowCursor and Close ungrab only a grab that is
    // held.
    m_grabbed = grab == GrabSuccess;
    return !trap.Failed() && m_grabbed;
}

bool X11HostWindow::RequestFullscreen(bool on)
{
    if (m_display == nullptr) return false;
    X11ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, m_id, &attributes) == 0) return false;
    const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
    // An unmapped window gets the property set directly; a mapped one needs the client message
    // below.
    if (attributes.map_state == IsUnmapped) {
        // Not managed yet: the window manager reads the state when the window is mapped.
        if (on) XChangeProperty(m_display, m_id, state, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&fullscreen), 1);
        else XDeleteProperty(m_display, m_id, state);
        return !trap.Failed();
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = m_id;
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = on ? kNetWmStateAdd : kNetWmStateRemove;
    request.xclient.data.l[1] = static_cast<long>(fullscreen);
    request.xclient.data.l[3] = 1;  // a normal application
    // Sent to the root with the substructure masks, where the window manager listens.
    XSendEvent(m_display, attributes.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    return !trap.Failed();
}

bool X11HostWindow::Place(int x, int y, std::uint32_t width, std::uint32_t height)
{
    // X has no zero-sized windows, so such a size is refused before anything is sent.
    if (m_display == nullptr || width == 0 || height == 0) return false;
    X11ErrorTrap trap(m_display);
    XMoveResizeWindow(m_display, m_id, x, y, width, height);
    return !trap.Failed();
}
