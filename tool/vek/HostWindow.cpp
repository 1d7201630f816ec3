/*
 * Creates, maps and destroys the runner's own X window on a connection of its own, follows its
 * client size through ConfigureNotify events and copies its pixels into a BMP file. Open waits for
 * the MapNotify before it reports success; PumpEvents and SaveScreenshot do nothing useful without
 * a successful Open, and Close may be called any number of times. RememberXError, installed by
 * Open, stores the last X error code in g_lastXError, which SaveScreenshot clears and checks
 * around XGetImage so that a failed request becomes a false return instead of ending the process.
 */
#include "HostWindow.h"

#include "BmpWriter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

#include <poll.h>

namespace {

// Each poll in WaitForMap waits up to this long, so the limit is on a quiet spell, not on the
// whole wait.
constexpr int kMapWaitMs = 5000;

// The runner's X errors are remembered and reported where they matter; Xlib's default
// handler would end the process instead.
int g_lastXError = 0;

int RememberXError(Display*, XErrorEvent* event)
{
    g_lastXError = event->error_code;
    return 0;
}

bool WaitForMap(Display* display, Window window)
{
    XEvent event;
    for (;;) {
        // Events already read into Xlib's queue are not visible to poll, so the queue is drained
        // before waiting on the socket.
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.window == window) return true;
        }
        pollfd waiting{ConnectionNumber(display), POLLIN, 0};
        if (poll(&waiting, 1, kMapWaitMs) <= 0) return false;
    }
}

// Shifts a pixel's channel under mask down to 8 bits.
std::uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) return 0;
    // Example: a 16-bit red mask 0xF800 gives shift 11 and maximum 31, so a full channel of 31
    // becomes 255; an 8-bit mask passes values through unchanged.
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    unsigned long value = (pixel & mask) >> shift;
    unsigned long maximum = mask >> shift;
    return static_cast<std::uint32_t>(value * 255 / maximum);
}

} // namespace

bool HostWindow::Open(unsigned width, unsigned height, const char* title)
{
    Close();
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        m_error = std::string("cannot open display '") + (name != nullptr ? name : "") + "'";
        return false;
    }
    XSetErrorHandler(&RememberXError);
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, width, height, 0,
                                   BlackPixel(m_display, screen), BlackPixel(m_display, screen));
    XStoreName(m_display, m_window, title);
    XSizeHints hints{};
    hints.flags = PSize;
    hints.width = static_cast<int>(width);
    hints.height = static_cast<int>(height);
    XSetWMNormalHints(m_display, m_window, &hints);
    Atom deleteAtom = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    // The window manager then sends a ClientMessage carrying this atom instead of killing the
    // connection; PumpEvents treats it as a close.
    XSetWMProtocols(m_display, m_window, &deleteAtom, 1);
    m_deleteAtom = deleteAtom;
    // StructureNotifyMask delivers the MapNotify, ConfigureNotify and DestroyNotify events that
    // WaitForMap and PumpEvents look for.
    XSelectInput(m_display, m_window, StructureNotifyMask);
    XMapWindow(m_display, m_window);
    if (!WaitForMap(m_display, m_window)) {
        m_error = "the window was not mapped";
        Close();
        return false;
    }
    m_width = width;
    m_height = height;
    // The engine opens its own connection: the window must exist on the server first.
    XFlush(m_display);
    return true;
}

void HostWindow::Close()
{
    if (m_display == nullptr) return;
    if (m_window != 0) XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_window = 0;
}

void* HostWindow::NativeHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_window)); }

bool HostWindow::PumpEvents(bool& resized)
{
    resized = false;
    if (m_display == nullptr) return false;
    bool open = true;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == m_window) {
            const auto width = static_cast<unsigned>(event.xconfigure.width);
            const auto height = static_cast<unsigned>(event.xconfigure.height);
            // Once set, resized stays true for the rest of the batch; a ConfigureNotify that only
            // moves the window leaves it false.
            resized = resized || width != m_width || height != m_height;
            m_width = width;
            m_height = height;
        } else if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == m_deleteAtom) {
            open = false;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == m_window) {
            open = false;
        }
    }
    return open;
}

bool HostWindow::SaveScreenshot(const std::string& path)
{
    if (m_display == nullptr) {
        m_error = "no window";
        return false;
    }
    // The first sync flushes earlier requests so their errors land before g_lastXError is cleared;
    // the second waits for XGetImage's reply so any error it raised is recorded before the check.
    XSync(m_display, False);
    g_lastXError = 0;
    XImage* image = XGetImage(m_display, m_window, 0, 0, m_width, m_height, AllPlanes, ZPixmap);
    XSync(m_display, False);
    if (image == nullptr || g_lastXError != 0) {
        if (image != nullptr) XDestroyImage(image);
        m_error = "cannot read the window's pixels (is it on screen?)";
        return false;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(m_width) * m_height);
    for (unsigned y = 0; y < m_height; ++y) {
        for (unsigned x = 0; x < m_width; ++x) {
            const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            // Channels are packed as 0x00RRGGBB, the layout WriteBmp24 expects.
            pixels[static_cast<std::size_t>(y) * m_width + x] = Channel(pixel, image->red_mask) << 16 |
                                                                  Channel(pixel, image->green_mask) << 8 |
                                                                  Channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    if (!WriteBmp24(path, m_width, m_height, pixels)) {
        m_error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}
