#pragma once

#include <vek/ErrorCode.h>

// Reads the OpenGL error state of the current context: ERROR_NONE when no error is
// pending; otherwise reports the first error with label ("OpenGL: Invalid enum (label)",
// ...) and returns ERROR_FAILED. Errors queued behind the first are cleared with it, so
// that a later check is not blamed for them.
ERROR_CODE CheckOpenGLError(const char* label);

// The name an error line gives an OpenGL error code: "Invalid enum", ..., "Unknown error".
const char* OpenGLErrorName(unsigned error);
