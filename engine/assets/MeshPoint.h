#pragma once

#include <vek/Vector3.h>

// A named position in a mesh (from a directional light of the mesh file) that objects
// attach things to. Names keep their first 10 characters.
struct MeshPoint {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    char name[11] = {};
};
