#include "world/SceneDebugDraw.h"

#include "world/BoundingVolume.h"
#include "world/SceneNode.h"

#include <cmath>

namespace {

SceneDebugDrawer* g_drawer = nullptr;

constexpr int kCircleSegments = 16;

// The 12 edges of a box as corner pairs: the lo z ring, the hi z ring, the four joins.
constexpr int kBoxEdges[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

// A circle of radius r around centre in the plane spanned by the unit axes u and v.
void DrawCircle(SceneDebugDrawer& drawer, const VECTOR3& centre, float r, const VECTOR3& u, const VECTOR3& v,
                const VECTOR4& colour)
{
    constexpr float kStep = 6.28318530718f / kCircleSegments;
    VECTOR3 previous = centre + u * r;
    for (int i = 1; i <= kCircleSegments; ++i) {
        const float angle = kStep * static_cast<float>(i);
        const VECTOR3 next = centre + u * (r * std::cos(angle)) + v * (r * std::sin(angle));
        drawer.Draw3DLine(previous, next, colour);
        previous = next;
    }
}

} // namespace

void SetSceneDebugDrawer(SceneDebugDrawer* drawer) { g_drawer = drawer; }

SceneDebugDrawer* GetSceneDebugDrawer() { return g_drawer; }

void DrawVolumeOutline(SceneDebugDrawer& drawer, BoundingVolume& volume, const VECTOR4& colour)
{
    if (volume.Type() == BOUNDING_SPHERE) {
        const VECTOR3& centre = volume.Node()->GetWorldPosition();
        const float r = volume.Radius();
        DrawCircle(drawer, centre, r, VECTOR3_X_AXIS, VECTOR3_Y_AXIS, colour);
        DrawCircle(drawer, centre, r, VECTOR3_X_AXIS, VECTOR3_Z_AXIS, colour);
        DrawCircle(drawer, centre, r, VECTOR3_Y_AXIS, VECTOR3_Z_AXIS, colour);
    } else if (volume.Type() == BOUNDING_BOX || volume.Type() == BOUNDING_MERGED_BOX) {
        const BOX& box = volume.WorldBox();
        for (const auto& edge : kBoxEdges) drawer.Draw3DLine(box.corners[edge[0]], box.corners[edge[1]], colour);
    }
}
