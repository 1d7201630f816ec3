// Loading libVekEngine.so creates the engine; unloading it destroys the engine. The
// destructor hook runs before the library's static objects (node pools, caches) go away.

#include "host/VekEngine.h"

namespace {

__attribute__((constructor)) void CreateEngineOnLoad() { VekEngine::CreateInstance(); }

__attribute__((destructor)) void DestroyEngineOnUnload() { VekEngine::DeleteInstance(); }

} // namespace
