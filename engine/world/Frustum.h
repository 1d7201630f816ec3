#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>

// Six planes (normal, offset w); a point p is inside a plane when n·p + w >= 0. Plane 0 is
// the near plane, and its value for p is the distance of p in front of the viewer.
struct FRUSTUM {
    VECTOR4 planes[6];
};

constexpr int FRUSTUM_PLANE_COUNT = 6;

// What a volume test answers and what a walk of the scene graph carries down the tree.
enum FRUSTUM_TEST : int {
    FRUSTUM_OUTSIDE = 0,
    FRUSTUM_INTERSECT = 1,  // children must be tested
    FRUSTUM_INSIDE = 2,     // children are inside too and are not tested
};

// n·p + w.
inline float PlaneValue(const VECTOR4& plane, const VECTOR3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The distance of p in front of the frustum's near plane.
inline float NearDistance(const FRUSTUM& frustum, const VECTOR3& p) { return PlaneValue(frustum.planes[0], p); }
