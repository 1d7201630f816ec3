#pragma once

// The OpenGL rendering context of a window, the part of the window an OpenGL renderer
// draws through. The steps mirror how a context is made: reach the window's drawing
// surface, check that its pixel format can carry OpenGL, create the context, make it
// current; each returns false on failure (the renderer reports it). Release undoes all
// of them and may be called at any time.
class OpenGLContext {
public:
    virtual ~OpenGLContext() = default;

    // Reaches the window's drawing surface and its pixel format (visual).
    virtual bool AcquireSurface() = 0;
    // True when the surface's pixel format is RGBA with OpenGL support.
    virtual bool PixelFormatSupportsOpenGL() = 0;
    virtual bool CreateContext() = 0;
    virtual bool MakeCurrent() = 0;
    // Makes no context current and frees the context and the surface.
    virtual void Release() = 0;
    virtual bool HasContext() const = 0;
    // Shows the back buffer; false when the window is gone.
    virtual bool SwapBuffers() = 0;
    // False once the window has been destroyed. Drawing into a destroyed window is not
    // safe with every driver (software rasterisers size their buffers from it), so the
    // renderer asks before each frame.
    virtual bool SurfaceExists() = 0;
    // An OpenGL entry point of the current driver, or null.
    virtual void* GetProcAddress(const char* name) = 0;
};
