/*
 * Turns the current context's pending OpenGL error into an engine error: the first code is named
 * and reported with the caller's label, and any codes queued behind it are drained.
 */
#include "render/OpenGLErrors.h"

#include "core/Error.h"

#include <GL/gl.h>

namespace {

// More errors than this in a row means the context is gone; stop reading.
constexpr int kMaxQueuedErrors = 16;

} // namespace

const char* OpenGLErrorName(unsigned error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "Invalid enum";
    case GL_INVALID_VALUE: return "Invalid value";
    case GL_INVALID_OPERATION: return "Invalid operation";
    case GL_STACK_OVERFLOW: return "Stack overflow";
    case GL_STACK_UNDERFLOW: return "Stack underflow";
    case GL_OUT_OF_MEMORY: return "Out of memory";
    default: return "Unknown error";
    }
}

ERROR_CODE CheckOpenGLError(const char* label)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return ERROR_NONE;
    int queued = 0;
    while (queued < kMaxQueuedErrors && glGetError() != GL_NO_ERROR) ++queued;
    return BaseError(ERROR_FAILED, "OpenGL: %s (%s)", OpenGLErrorName(error), label != nullptr ? label : "");
}
