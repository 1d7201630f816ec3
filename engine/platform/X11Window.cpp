/*
 * Adapts a host's X11 window to the engine's WINDOW interface by delegating to an X11HostWindow.
 * It opens the host window from the given id, creates the software surface on that connection and
 * makes the GLX context only when first asked. Destruction detaches and drops the surface and
 * context before closing the connection.
 */
#include "platform/X11Window.h"

#include "core/Error.h"

#include <cstdint>
#include <memory>

X11Window* X11Window::Create(void* handle)
{
    const auto id = static_cast<XWindowId>(reinterpret_cast<std::uintptr_t>(handle));
    // A unique_ptr frees the window if Open fails; the engine's size starts as the host window's
    // size at opening.
    std::unique_ptr<X11Window> window(new X11Window());
    if (window->m_host.Open(id) != ERROR_NONE) return nullptr;
    window->m_surface = std::make_shared<X11Surface>(window->m_host.GetDisplay(), window->m_host.GetId());
    window->Window::WindowResized(static_cast<int>(window->m_host.OpenedWidth()),
                                  static_cast<int>(window->m_host.OpenedHeight()));
    return window.release();
}

X11Window::~X11Window()
{
    // The context and the surface live on the window's connection: they go first. A
    // surface still referenced elsewhere stops using the connection.
    if (m_surface != nullptr) m_surface->Disconnect();
    m_surface.reset();
    m_openGL.reset();
    m_host.Close();
}

void* X11Window::NativeHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_host.GetId())); }

void X11Window::ReleaseRenderingContext()
{
    if (m_openGL != nullptr) m_openGL->Release();
}

OpenGLContext* X11Window::GetOpenGLContext()
{
    // The context is created on the first request only while the host has a display; later calls
    // return the same context.
    if (m_openGL == nullptr && m_host.GetDisplay() != nullptr)
        m_openGL = std::make_unique<GlxContext>(m_host.GetDisplay(), m_host.GetId());
    return m_openGL.get();
}

int X11Window::EnterFullscreen(std::uint32_t width, std::uint32_t height)
{
    if (!m_host.IsTopLevel()) {
        BaseError(ERROR_FAILED, "fullscreen not supported in a window that is not top-most");
        return 0;
    }
    // Without a window manager the placement is all there is; with one, its fullscreen
    // state decides.
    if (!m_host.Place(0, 0, width, height)) return 0;
    return m_host.RequestFullscreen(true) ? 1 : 0;
}

void X11Window::LeaveFullscreen(std::uint32_t width, std::uint32_t height)
{
    m_host.RequestFullscreen(false);
    // A zero width or height restores the position and size the window had when it was opened.
    if (width != 0 && height != 0) m_host.Place(0, 0, width, height);
    else m_host.Place(m_host.OpenedX(), m_host.OpenedY(), m_host.OpenedWidth(), m_host.OpenedHeight());
}

void X11Window::ApplyCursorState(int show)
{
    if (show != 0) m_host.ShowCursor();
    else m_host.HideAndConfineCursor();
}
