#pragma once

#include "platform/OpenGLContext.h"

struct _XDisplay;
struct __GLXcontextRec;

// An OpenGL context through GLX on an X window, on the window's own visual (the visual of a
// window is fixed when it is created, so the host chooses it). Every X request is made in
// an error trap; failures are described in the log, with the X error, for the renderer's
// own error line.
class GlxContext final : public OpenGLContext {
public:
    // display is the window's connection, not owned; it must outlive the context.
    GlxContext(_XDisplay* display, unsigned long window) : m_display(display), m_window(window) {}
    ~GlxContext() override { Release(); }
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    bool AcquireSurface() override;
    bool PixelFormatSupportsOpenGL() override;
    bool CreateContext() override;
    bool MakeCurrent() override;
    void Release() override;
    bool HasContext() const override { return m_context != nullptr; }
    bool SwapBuffers() override;
    bool SurfaceExists() override;
    void* GetProcAddress(const char* name) override;

private:
    _XDisplay* m_display;
    unsigned long m_window;
    void* m_visual = nullptr;  // XVisualInfo of the window, owned (XFree)
    __GLXcontextRec* m_context = nullptr;  // owned (glXDestroyContext)
    bool m_current = false;
    bool m_swapFailing = false;
};
