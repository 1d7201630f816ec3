// Reads arbitrary bytes as a 3DS chunk file; whatever loads must be whole.
#include "MeshFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    mesh_fuzzing::FuzzMesh("3ds", data, size);
    return 0;
}
