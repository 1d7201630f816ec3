/*
 * Gives the tests a host connection to the private X server. Through it they create, move, measure
 * and destroy windows, read their pixels, probe the pointer grab, move the focus and fake keys
 * through XTest. Every method but HasXTest syncs with the server, so each request has been
 * processed, and any error raised, before the test looks at the engine or the screen. The
 * constructor also keeps the OpenGL driver loaded for the life of the process and installs an
 * error handler that ignores X errors.
 */
#include "XTestDisplay.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <link.h>

namespace {

// Returning 0 keeps Xlib's default handler, which exits the process, from running for errors that
// come from windows already destroyed.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Called once for each loaded object; returning 0 keeps the walk going.
int PinDriver(dl_phdr_info* info, std::size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// Mesa unloads its driver with the last GLX connection, and with it the globals that still
// point at the driver's allocations: LeakSanitizer would report those as leaks at exit. A
// context made once here loads the driver, which then stays for the life of the process.
void KeepOpenGLDriverLoaded(Display* display)
{
    int attributes[] = {GLX_RGBA, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr) return;
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context != nullptr) glXDestroyContext(display, context);
    XFree(visual);
    // The driver is only loaded once a context has been created, so the walk has to come after it.
    dl_iterate_phdr(&PinDriver, nullptr);
}

} // namespace

XTestDisplay::XTestDisplay()
{
    // With no server, m_host stays null and Running() reports false, so every test skips.
    if (!m_server.Running()) return;
    // DISPLAY is set so that connections the engine opens through DISPLAY reach this server.
    setenv("DISPLAY", m_server.Name().c_str(), 1);
    m_host = XOpenDisplay(m_server.Name().c_str());
    // The tests destroy windows behind the engine's back; their own requests may then fail.
    XSetErrorHandler(&IgnoreXError);
    // m_host is also null when the connection fails, and Running() is then false.
    if (m_host != nullptr) KeepOpenGLDriverLoaded(m_host);
}

XTestDisplay::~XTestDisplay()
{
    if (m_host != nullptr) XCloseDisplay(m_host);
}

Window XTestDisplay::CreateTopLevel(unsigned width, unsigned height)
{
    return CreateChild(DefaultRootWindow(m_host), width, height);
}

Window XTestDisplay::CreateChild(Window parent, unsigned width, unsigned height)
{
    const int screen = DefaultScreen(m_host);
    // The window has no border and a black background.
    const Window window =
        XCreateSimpleWindow(m_host, parent, 0, 0, width, height, 0, BlackPixel(m_host, screen), BlackPixel(m_host, screen));
    // StructureNotify is selected before mapping so the MapNotify cannot be missed; the loop
    // throws away other structure events until it arrives.
    XSelectInput(m_host, window, StructureNotifyMask);
    XMapWindow(m_host, window);
    XEvent event;
    do {
        XWindowEvent(m_host, window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    XSync(m_host, False);
    return window;
}

void XTestDisplay::Destroy(Window window)
{
    XDestroyWindow(m_host, window);
    XSync(m_host, False);
}

std::vector<std::uint32_t> XTestDisplay::ReadPixels(Window window, unsigned width, unsigned height)
{
    XSync(m_host, False);
    // A failed read, for example of a window that is gone, returns an empty vector.
    XImage* image = XGetImage(m_host, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

void XTestDisplay::Move(XWindow window, int x, int y)
{
    XMoveWindow(m_host, window, x, y);
    XSync(m_host, False);
}

bool XTestDisplay::Geometry(XWindow window, int& x, int& y, unsigned& width, unsigned& height)
{
    XSync(m_host, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_host, window, &attributes) == 0) return false;
    Window child = 0;
    // Translating the window's origin to the root gives its place on the screen, for a child as
    // well as for a top-level window.
    XTranslateCoordinates(m_host, window, attributes.root, 0, 0, &x, &y, &child);
    width = static_cast<unsigned>(attributes.width);
    height = static_cast<unsigned>(attributes.height);
    return true;
}

bool XTestDisplay::PointerIsFree()
{
    // A grab on the root from this connection only succeeds when no other client holds the
    // pointer. A successful grab is released at once, so the probe leaves nothing behind.
    const int result = XGrabPointer(m_host, DefaultRootWindow(m_host), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(m_host, CurrentTime);
    XSync(m_host, False);
    return result == GrabSuccess;
}

bool XTestDisplay::HasXTest()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(m_host, &event, &error, &major, &minor) != 0;
}

void XTestDisplay::Focus(XWindow window)
{
    // With RevertToParent, if the window is later unmapped or destroyed, the focus falls back to
    // its parent.
    XSetInputFocus(m_host, window, RevertToParent, CurrentTime);
    XSync(m_host, False);
}

void XTestDisplay::FakeKey(XKeySym keysym, bool press)
{
    // The keysym is turned into a keycode through the server's keyboard map, and XSync sends the
    // event before the call returns.
    XTestFakeKeyEvent(m_host, XKeysymToKeycode(m_host, keysym), press ? True : False, CurrentTime);
    XSync(m_host, False);
}
