#pragma once

#include "script/EngineComponent.h"

#include <cstdint>
#include <memory>

class OpenGLContext;
class SoftwareSurface;

// The WINDOW component: the engine's view of the host's window. It keeps the client size
// the host reports and whether the cursor should be shown; implementations add the window
// system underneath (cursor confinement, fullscreen switch, rendering contexts).
class Window : public EngineComponent {
public:
    EngineComponentType ComponentType() const override { return WINDOW; }
    // Not active: shows the cursor without changing the wanted state; active again: hides it
    // again when it is meant to be hidden.
    void Activate(int active) override;
    void WindowResized(int width, int height) override;

    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    int CursorVisible() const { return m_cursorVisible; }

    // The host's window handle (an X11 window id), or null for a window without one.
    virtual void* NativeHandle() const = 0;
    // The window system connection the window talks through (an Xlib Display*, owned by the
    // window and closed with it), or null for a window without one.
    virtual void* NativeDisplay() const { return nullptr; }
    // Releases whatever rendering context the window holds for a renderer.
    virtual void ReleaseRenderingContext() {}
    // The window's OpenGL rendering context (owned by the window), or null where the window
    // cannot carry one.
    virtual OpenGLContext* GetOpenGLContext() { return nullptr; }
    // The surface a renderer that draws on the CPU presents through (owned by the window),
    // or null where the window cannot show such frames.
    virtual std::shared_ptr<SoftwareSurface> GetSoftwareSurface() { return nullptr; }
    // Returns 1 when the window now covers the screen at width x height, 0 otherwise.
    virtual int EnterFullscreen(std::uint32_t width, std::uint32_t height) = 0;
    // Back to the windowed style; at width x height when both are non-zero, else where the
    // window was when the component was created.
    virtual void LeaveFullscreen(std::uint32_t width, std::uint32_t height) = 0;
    void SetCursorVisible(int show);
    // Shows and frees, or hides and confines, the cursor without changing the wanted state.
    virtual void ApplyCursorState(int show) = 0;

protected:
    Window(std::uint32_t width, std::uint32_t height) : m_height(height), m_width(width) {}

private:
    std::uint32_t m_height = 0;
    std::uint32_t m_width = 0;
    int m_cursorVisible = 1;
};
