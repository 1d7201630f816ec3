#pragma once

#include <vek/ErrorCode.h>
#include "render/RenderBackend.h"

// The renderer backends this build can create, by name (case ignored). "DIRECT3D" and
// "OPENGL" are known names even while no backend is registered for them.
void RegisterRenderBackend(const char* name, RenderBackendFactory factory);
// Creates the backend registered under name into out (owned by the caller), or reports
// why it cannot.
ERROR_CODE CreateRegisteredBackend(const char* name, RenderBackend** out);
