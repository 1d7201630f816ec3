#pragma once

#include <vek/Vector3.h>

class SceneNode;

// The nearest hit of a line test.
struct CollisionInfo {
    SceneNode* node = nullptr;  // the deepest node hit; owned by the scene graph
    VECTOR3 point{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;  // |dx| + |dy| + |dz| from the segment's start to point
};

// The cheap distance line tests order their hits by.
inline float LineDistance(const VECTOR3& from, const VECTOR3& to)
{
    const VECTOR3 d = to - from;
    return (d.x < 0.0f ? -d.x : d.x) + (d.y < 0.0f ? -d.y : d.y) + (d.z < 0.0f ? -d.z : d.z);
}
