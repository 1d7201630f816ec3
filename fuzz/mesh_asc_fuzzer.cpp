// Reads arbitrary bytes as an ASC text dump; whatever loads must be whole.
#include "MeshFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    mesh_fuzzing::FuzzMesh("asc", data, size);
    return 0;
}
