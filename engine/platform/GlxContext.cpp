/*
 * Creates an OpenGL context through GLX on an existing X window, using the visual that window
 * already has. The calls build on each other in order: AcquireSurface reads the window's visual,
 * PixelFormatSupportsOpenGL checks it, CreateContext needs the visual, MakeCurrent needs the
 * context, and SwapBuffers needs a current context. Release undoes all three in reverse. Each
 * method wraps its X requests in an X11ErrorTrap, so asynchronous X errors count as failures and
 * are logged with their text.
 */
#include "platform/GlxContext.h"

#include "core/Log.h"
#include "platform/X11ErrorTrap.h"

#include <GL/glx.h>
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace {

void LogFailure(const char* step, unsigned long window, X11ErrorTrap& trap)
{
    // An error_code of 0 means the trap saw no X error, so the call was refused without one and
    // the log says "refused".
    Vek::Log::Message(Vek::LOG_LOW, "GLX: %s failed for window 0x%lx (%s)\n", step, window,
                      trap.FirstError().error_code != 0 ? trap.FirstErrorText() : "refused");
}

XVisualInfo* AsVisualInfo(void* visual) { return static_cast<XVisualInfo*>(visual); }

// Mesa's driver and its GL dispatch library keep process-wide state (the entry points asked
// for, the driver's screen caches) that they never free. Keeping them loaded for the life of
// the process, as a host linked with OpenGL does, leaves that state reachable after the
// engine is unloaded instead of orphaning it. Other vendors' libraries are left alone.
bool IsMesaLibrary(const std::string& path)
{
    // When there is no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path
    // is the name; "/usr/lib/libgallium-x.so" gives "libgallium-x.so".
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return name.starts_with("libglapi.so") || name.starts_with("libgallium") || name.find("_dri.so") != std::string::npos;
}

void KeepMesaLoaded()
{
    // The static initializer makes the scan run once per process, and later calls do nothing.
    static const bool kept = [] {
        std::vector<std::string> mesa;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* found) {
                // An empty name, as the main program may have, matches none of the prefixes.
                // Returning 0 makes dl_iterate_phdr go on through every loaded object.
                if (info->dlpi_name != nullptr && IsMesaLibrary(info->dlpi_name))
                    static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
                return 0;
            },
            &mesa);
        // RTLD_NOLOAD only takes a reference to a library already loaded, and RTLD_NODELETE keeps
        // it mapped. The handles are dropped because they are never closed.
        for (const std::string& path : mesa) dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return true;
    }();
    static_cast<void>(kept);
}

} // namespace

bool GlxContext::AcquireSurface()
{
    // Once the visual is read, later calls make no requests until Release frees it.
    if (m_visual != nullptr) return true;
    X11ErrorTrap trap(m_display);
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(m_display, &errorBase, &eventBase)) {
        Vek::Log::Message(Vek::LOG_LOW, "GLX: the display has no GLX extension\n");
        return false;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, m_window, &attributes) == 0 || trap.Failed()) {
        LogFailure("reading the window's visual", m_window, trap);
        return false;
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    // VisualIDMask matches only the window's visual id; the returned XVisualInfo is owned by
    // m_visual and freed with XFree.
    m_visual = XGetVisualInfo(m_display, VisualIDMask, &wanted, &count);
    if (m_visual == nullptr || trap.Failed()) {
        LogFailure("reading the window's visual", m_window, trap);
        if (m_visual != nullptr) XFree(m_visual);
        m_visual = nullptr;
        return false;
    }
    return true;
}

bool GlxContext::PixelFormatSupportsOpenGL()
{
    if (m_visual == nullptr) return false;
    X11ErrorTrap trap(m_display);
    int usesOpenGL = 0;
    int rgba = 0;
    int doubleBuffered = 0;
    // glXGetConfig returns 0 on success, and the && chain stops at the first failed query.
    const bool read = glXGetConfig(m_display, AsVisualInfo(m_visual), GLX_USE_GL, &usesOpenGL) == 0 &&
                      glXGetConfig(m_display, AsVisualInfo(m_visual), GLX_RGBA, &rgba) == 0 &&
                      glXGetConfig(m_display, AsVisualInfo(m_visual), GLX_DOUBLEBUFFER, &doubleBuffered) == 0;
    if (!read || usesOpenGL == 0 || rgba == 0 || trap.Failed()) {
        Vek::Log::Message(Vek::LOG_LOW, "GLX: visual 0x%lx of window 0x%lx has no RGBA OpenGL support\n",
                          AsVisualInfo(m_visual)->visualid, m_window);
        return false;
    }
    // A single-buffered visual is only logged; it is still accepted.
    if (doubleBuffered == 0)
        Vek::Log::Message(Vek::LOG_LOW, "GLX: visual 0x%lx of window 0x%lx is single-buffered\n", AsVisualInfo(m_visual)->visualid,
                          m_window);
    return true;
}

bool GlxContext::CreateContext()
{
    if (m_visual == nullptr) return false;
    if (m_context != nullptr) return true;
    X11ErrorTrap trap(m_display);
    // There is no shared context, and direct rendering is requested.
    m_context = glXCreateContext(m_display, AsVisualInfo(m_visual), nullptr, True);
    if (m_context == nullptr || trap.Failed()) {
        LogFailure("glXCreateContext", m_window, trap);
        if (m_context != nullptr) glXDestroyContext(m_display, m_context);
        m_context = nullptr;
        return false;
    }
    // This runs after the first successful context, when the driver libraries are loaded.
    KeepMesaLoaded();
    return true;
}

bool GlxContext::MakeCurrent()
{
    if (m_context == nullptr) return false;
    X11ErrorTrap trap(m_display);
    m_current = glXMakeCurrent(m_display, m_window, m_context) == True;
    if (!m_current || trap.Failed()) {
        LogFailure("glXMakeCurrent", m_window, trap);
        // When the bind succeeded but the trap caught an error, the context is unbound again so
        // m_current stays false and matches the server.
        if (m_current) glXMakeCurrent(m_display, None, nullptr);
        m_current = false;
        return false;
    }
    return true;
}

void GlxContext::Release()
{
    if (m_display == nullptr) return;
    X11ErrorTrap trap(m_display);
    // The context is unbound before it is destroyed. Each pointer is nulled, so calling Release
    // again, as the destructor does, makes no requests.
    if (m_current) glXMakeCurrent(m_display, None, nullptr);
    m_current = false;
    if (m_context != nullptr) glXDestroyContext(m_display, m_context);
    m_context = nullptr;
    if (m_visual != nullptr) XFree(m_visual);
    m_visual = nullptr;
}

bool GlxContext::SwapBuffers()
{
    if (!m_current) return false;
    X11ErrorTrap trap(m_display);
    glXSwapBuffers(m_display, m_window);
    if (trap.Failed()) {
        // Once per run of failures: a vanished window fails every frame.
        if (!m_swapFailing) LogFailure("glXSwapBuffers", m_window, trap);
        m_swapFailing = true;
        return false;
    }
    // Resetting here makes the next failure after a success get logged again.
    m_swapFailing = false;
    return true;
}

bool GlxContext::SurfaceExists()
{
    X11ErrorTrap trap(m_display);
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // A failed request returns 0 once its error has been read, so no extra round trip.
    return XGetGeometry(m_display, m_window, &root, &x, &y, &width, &height, &border, &depth) != 0;
}

void* GlxContext::GetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}
