#pragma once

#include "platform/GlxContext.h"
#include "platform/Window.h"
#include "platform/X11HostWindow.h"
#include "platform/X11Surface.h"

#include <memory>

class OpenGLContext;

// The WINDOW component over a host's X11 window, given as its window id. The engine talks
// to the window through its own display connection: the cursor is hidden with a blank
// cursor and confined through a pointer grab, fullscreen is the window manager's
// fullscreen state (top-level windows only), the OpenGL rendering context is made on the
// window's own visual, and software renderers present through an X11Surface. X errors are
// reported, never the end of the process.
class X11Window final : public Window {
public:
    // The factory of the WINDOW slot: handle is the X window id. Null after reporting why
    // (no display, not a window).
    static X11Window* Create(void* handle);
    ~X11Window() override;

    const char* ClassName() const override { return "X11 window"; }
    void* NativeHandle() const override;
    void* NativeDisplay() const override { return m_host.GetDisplay(); }
    // Frees the OpenGL context (the renderer made it current through GetOpenGLContext).
    void ReleaseRenderingContext() override;
    // Refused with an error for a child or transient window; 1 once the window manager was
    // asked (a display without a window manager ignores the request).
    int EnterFullscreen(std::uint32_t width, std::uint32_t height) override;
    void LeaveFullscreen(std::uint32_t width, std::uint32_t height) override;
    void ApplyCursorState(int show) override;
    // The window's OpenGL rendering context, made on demand; owned by the window.
    OpenGLContext* GetOpenGLContext() override;
    // The surface software renderers present through; it goes with the window.
    std::shared_ptr<SoftwareSurface> GetSoftwareSurface() override { return m_surface; }

private:
    X11Window() : Window(0, 0) {}

    X11HostWindow m_host;
    std::unique_ptr<GlxContext> m_openGL;
    std::shared_ptr<X11Surface> m_surface;  // the only strong reference a device may not keep
};
