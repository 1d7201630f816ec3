/*
 * Keeps a fixed table of up to eight named backend factories and creates backends from it by name,
 * ignoring case. Registering reuses the slot holding the same name, or else takes the first slot
 * without a factory; lookups skip slots whose factory is null, so registering a null factory frees
 * the slot for reuse.
 */
#include "render/RendererRegistry.h"

#include "core/Error.h"

#include <cstddef>
#include <strings.h>

namespace {

constexpr std::size_t kMaxBackends = 8;
constexpr std::size_t kMaxNameLength = 31;

struct RegisteredBackend {
    // Stores at most 31 characters; a longer name is cut to that length.
    char name[kMaxNameLength + 1] = {};
    RenderBackendFactory factory = nullptr;
};

// Constant-initialised, so registering from a library's load hook is safe.
RegisteredBackend g_backends[kMaxBackends];

RegisteredBackend* Find(const char* name)
{
    for (RegisteredBackend& backend : g_backends) {
        if (backend.factory != nullptr && strcasecmp(backend.name, name) == 0) return &backend;
    }
    return nullptr;
}

bool IsKnownName(const char* name) { return strcasecmp(name, "DIRECT3D") == 0 || strcasecmp(name, "OPENGL") == 0; }

} // namespace

void RegisterRenderBackend(const char* name, RenderBackendFactory factory)
{
    if (name == nullptr) return;
    RegisteredBackend* slot = Find(name);
    if (slot == nullptr) {
        for (RegisteredBackend& backend : g_backends) {
            if (backend.factory == nullptr) {
                slot = &backend;
                break;
            }
        }
    }
    // With all eight slots taken by other names, the registration is silently ignored.
    if (slot == nullptr) return;
    std::size_t length = 0;
    for (; name[length] != '\0' && length < kMaxNameLength; ++length) slot->name[length] = name[length];
    slot->name[length] = '\0';
    slot->factory = factory;
}

ERROR_CODE CreateRegisteredBackend(const char* name, RenderBackend** out)
{
    const RegisteredBackend* backend = Find(name);
    if (backend == nullptr) {
        // A known name without a registered backend is reported as unavailable in this build
        // rather than as an unknown type.
        if (IsKnownName(name)) return BaseError(ERROR_FAILED, "%s component is not available in this build", "RENDERER");
        return BaseError(ERROR_FAILED, "'%s' unknown renderer type", name);
    }
    RenderBackend* created = backend->factory();
    // A factory that returns null is reported like an unknown name; on every failure out is left
    // untouched.
    if (created == nullptr) return BaseError(ERROR_FAILED, "'%s' unknown renderer type", name);
    *out = created;
    return ERROR_NONE;
}
