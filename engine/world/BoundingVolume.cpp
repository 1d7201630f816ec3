/*
 * Answers the culling, query and segment tests for one scene node by dispatching on the kind of
 * volume it has. Spheres and points are read from the node's world position at each call. Boxes
 * use a cached world box: Reset, SetLocalBox and MarkWorldBoxDirty mark it stale, and WorldBox
 * rebuilds it from the node's world transform on its next call. ReachInParent instead works from
 * the node's local position and local box.
 */
#include "world/BoundingVolume.h"

#include "world/LineTests.h"
#include "world/SceneNode.h"

#include <cmath>

namespace {

constexpr float kDefaultClipDistance = 1e38f;

bool PointInBox(const VECTOR3& p, const BOX& box)
{
    const VECTOR3& lo = box.corners[0];
    // Corner 0 is the low corner and corner 6 the high one as MakeBox orders them, so this test
    // holds only for an axis-aligned box; points on a face count as inside.
    const VECTOR3& hi = box.corners[6];
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

FRUSTUM_TEST SphereInFrustum(const VECTOR3& centre, float radius, float clipDistance, const FRUSTUM& frustum)
{
    FRUSTUM_TEST result = FRUSTUM_INSIDE;
    for (int plane = 0; plane < FRUSTUM_PLANE_COUNT; ++plane) {
        const float d = PlaneValue(frustum.planes[plane], centre);
        // Plane 0 alone also rejects a centre that lies further than clipDistance in front of it.
        if (plane == 0 && d > clipDistance) return FRUSTUM_OUTSIDE;
        // With radius 2, a plane value of -2 rejects the sphere, 1 marks it as crossing that plane
        // and 5 leaves it inside that plane. The result is inside only if every plane gives a
        // value of at least the radius.
        if (d <= -radius) return FRUSTUM_OUTSIDE;
        if (d < radius) result = FRUSTUM_INTERSECT;
    }
    return result;
}

FRUSTUM_TEST BoxInFrustum(const BOX& box, const FRUSTUM& frustum)
{
    bool allInside = true;
    for (const VECTOR4& plane : frustum.planes) {
        int inFront = 0;
        for (const VECTOR3& corner : box.corners) {
            // A corner exactly on the plane (value 0) does not count as in front, so a box that
            // only touches a plane from behind is outside.
            if (PlaneValue(plane, corner) > 0.0f) ++inFront;
        }
        if (inFront == 0) return FRUSTUM_OUTSIDE;
        if (inFront != BOX_CORNER_COUNT) allInside = false;
    }
    return allInside ? FRUSTUM_INSIDE : FRUSTUM_INTERSECT;
}

bool BoxWithinSphere(const BOX& box, const VECTOR3& centre, float radius)
{
    for (const VECTOR3& corner : box.corners) {
        // A box is convex, so eight corners within the radius put the whole box within the sphere;
        // squared lengths avoid the root.
        if ((corner - centre).LengthSquared() > radius * radius) return false;
    }
    return true;
}

float BoxNearDistance(const BOX& box, const FRUSTUM& frustum)
{
    float nearest = NearDistance(frustum, box.corners[0]);
    for (const VECTOR3& corner : box.corners) nearest = std::fmin(nearest, NearDistance(frustum, corner));
    return nearest;
}

float LargestCornerDistance(const BOX& box)
{
    float largest = 0.0f;
    for (const VECTOR3& corner : box.corners) largest = std::fmax(largest, corner.Length());
    return largest;
}

} // namespace

BoundingVolume::BoundingVolume(SceneNode* node) : m_node(node) { Reset(); }

void BoundingVolume::Reset()
{
    m_clipDistance = kDefaultClipDistance;
    m_type = BOUNDING_ALWAYS;
    m_radius = 0.0f;
    m_localBox = MakeBox(VECTOR3_ZERO, VECTOR3_ZERO);
    m_worldBox = m_localBox;
    m_worldBoxDirty = 1;
}

void BoundingVolume::SetLocalBox(const BOX& box)
{
    for (int i = 0; i < BOX_CORNER_COUNT; ++i) m_localBox.corners[i] = box.corners[i];
    ResetBoxPlanes(m_localBox);
    m_worldBoxDirty = 1;
}

const BOX& BoundingVolume::WorldBox()
{
    // Only this call clears the flag, so a change of the node's transform is seen here only after
    // MarkWorldBoxDirty has been called.
    if (m_worldBoxDirty) {
        TransformBox(m_worldBox, m_localBox, m_node->GetWorldTransform());
        m_worldBoxDirty = 0;
    }
    return m_worldBox;
}

FRUSTUM_TEST BoundingVolume::TestFrustum(const FRUSTUM& frustum)
{
    switch (m_type) {
    case BOUNDING_ALWAYS: return FRUSTUM_INSIDE;
    case BOUNDING_NEVER: return FRUSTUM_OUTSIDE;
    case BOUNDING_SPHERE: return SphereInFrustum(m_node->GetWorldPosition(), m_radius, m_clipDistance, frustum);
    case BOUNDING_BOX:
    case BOUNDING_MERGED_BOX: return BoxInFrustum(WorldBox(), frustum);
    case BOUNDING_POINT: {
        const VECTOR3& p = m_node->GetWorldPosition();
        for (const VECTOR4& plane : frustum.planes) {
            // Written as a negated >= so that a NaN plane value counts as outside; a point lying
            // on a plane is inside.
            if (!(PlaneValue(plane, p) >= 0.0f)) return FRUSTUM_OUTSIDE;
        }
        return FRUSTUM_INSIDE;
    }
    }
    return FRUSTUM_OUTSIDE;
}

FRUSTUM_TEST BoundingVolume::TestSphere(const VECTOR3& centre, float radius)
{
    switch (m_type) {
    case BOUNDING_ALWAYS: return FRUSTUM_INSIDE;
    case BOUNDING_NEVER: return FRUSTUM_OUTSIDE;
    case BOUNDING_SPHERE: {
        const float s2 = (m_node->GetWorldPosition() - centre).LengthSquared();
        // With m_radius 1 and query radius 5: a centre distance of 3 (s2 9) is inside since 9 <=
        // 16, a distance of 4.5 (s2 20.25) only intersects, and a distance beyond 6 (s2 over 36)
        // is outside.
        if (s2 > (m_radius + radius) * (m_radius + radius)) return FRUSTUM_OUTSIDE;
        // Inside only when the whole sphere fits: a volume larger than the query around its
        // centre is not inside it, and its children must still be tested.
        if (m_radius <= radius && s2 <= (radius - m_radius) * (radius - m_radius)) return FRUSTUM_INSIDE;
        return FRUSTUM_INTERSECT;
    }
    // A plain box is never rejected here; it is only reported as inside or intersecting.
    case BOUNDING_BOX: return BoxWithinSphere(WorldBox(), centre, radius) ? FRUSTUM_INSIDE : FRUSTUM_INTERSECT;
    case BOUNDING_MERGED_BOX: return FRUSTUM_INTERSECT;
    case BOUNDING_POINT:
        return (m_node->GetWorldPosition() - centre).LengthSquared() > radius * radius ? FRUSTUM_OUTSIDE
                                                                                       : FRUSTUM_INSIDE;
    }
    return FRUSTUM_OUTSIDE;
}

bool BoundingVolume::LiesInsideBox(const BOX& box)
{
    switch (m_type) {
    case BOUNDING_ALWAYS:
    case BOUNDING_NEVER: return false;
    case BOUNDING_SPHERE: {
        const VECTOR3& c = m_node->GetWorldPosition();
        const VECTOR3 reach(m_radius);
        // If the two opposite corners of the cube around the sphere lie in the axis-aligned box,
        // then the whole cube lies in it, and so does the sphere.
        return PointInBox(c - reach, box) && PointInBox(c + reach, box);
    }
    case BOUNDING_BOX:
    case BOUNDING_MERGED_BOX:
        for (const VECTOR3& corner : WorldBox().corners) {
            if (!PointInBox(corner, box)) return false;
        }
        return true;
    case BOUNDING_POINT: return PointInBox(m_node->GetWorldPosition(), box);
    }
    return false;
}

float BoundingVolume::NearPlaneDistance(const FRUSTUM& frustum)
{
    switch (m_type) {
    case BOUNDING_ALWAYS:
    case BOUNDING_NEVER: return 0.0f;
    case BOUNDING_SPHERE: return NearDistance(frustum, m_node->GetWorldPosition()) - m_radius;
    case BOUNDING_BOX:
    case BOUNDING_MERGED_BOX: return BoxNearDistance(WorldBox(), frustum);
    case BOUNDING_POINT: return NearDistance(frustum, m_node->GetWorldPosition());
    }
    return 0.0f;
}

int BoundingVolume::LineHit(const VECTOR3& start, const VECTOR3& end, VECTOR3* out)
{
    switch (m_type) {
    case BOUNDING_SPHERE: return LineHitSphere(m_node->GetWorldPosition(), m_radius, start, end, out);
    case BOUNDING_BOX: return LineHitBox(WorldBox(), start, end, out);
    case BOUNDING_MERGED_BOX: return LineHitFacedBox(WorldBox(), start, end, out);
    case BOUNDING_ALWAYS:
    case BOUNDING_NEVER:
    case BOUNDING_POINT: return 0;
    }
    return 0;
}

float BoundingVolume::ReachInParent() const
{
    const float offset = m_node->GetLocalPosition().Length();
    switch (m_type) {
    case BOUNDING_SPHERE: return offset + m_radius;
    case BOUNDING_BOX:
    // The node's distance from the parent's origin plus the volume's own reach bounds every point
    // of the volume, whatever the node's rotation. A local position of (3, 4, 0) with radius 2
    // gives 7.
    case BOUNDING_MERGED_BOX: return offset + LargestCornerDistance(m_localBox);
    case BOUNDING_POINT: return offset;
    case BOUNDING_ALWAYS:
    case BOUNDING_NEVER: return -1.0f;
    }
    return -1.0f;
}
