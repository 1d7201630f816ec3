#pragma once

#include <vek/Vector3.h>
#include "world/Box.h"
#include "world/Frustum.h"

class SceneNode;

// The kinds of volume a scene node can have.
enum BOUNDING_TYPE : int {
    BOUNDING_ALWAYS = 0,      // no volume: inside every frustum and sphere, never hit by lines
    BOUNDING_NEVER = 1,       // no volume: outside everything
    BOUNDING_SPHERE = 2,      // radius around the node's world position
    BOUNDING_BOX = 3,         // world box taken as axis-aligned; merged into a parent sphere
    BOUNDING_MERGED_BOX = 4,  // world box tested face by face; merged into a parent sphere
    BOUNDING_POINT = 5,       // the node's world position alone
};

// The volume of one scene node. Its position and orientation are the node's world values;
// the world box is localBox carried by the node's world transform, recomputed lazily.
class BoundingVolume {
public:
    // node: the node this volume belongs to, which owns it.
    explicit BoundingVolume(SceneNode* node);
    BoundingVolume(const BoundingVolume&) = delete;
    BoundingVolume& operator=(const BoundingVolume&) = delete;

    // Back to a new node's volume: BOUNDING_ALWAYS, clip distance 1e38, radius 0, empty boxes.
    void Reset();

    SceneNode* Node() const { return m_node; }
    BOUNDING_TYPE Type() const { return m_type; }
    void SetType(BOUNDING_TYPE type) { m_type = type; }
    float Radius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }
    float ClipDistance() const { return m_clipDistance; }
    void SetClipDistance(float distance) { m_clipDistance = distance; }
    const BOX& LocalBox() const { return m_localBox; }
    // Copies the corners, resets the face planes (ResetBoxPlanes) and marks the world box dirty.
    void SetLocalBox(const BOX& box);
    void MarkWorldBoxDirty() { m_worldBoxDirty = 1; }

    // localBox carried by the node's world transform, refreshed when dirty.
    const BOX& WorldBox();

    // The volume tests of culling and queries (FRUSTUM_OUTSIDE, _INTERSECT or _INSIDE).
    FRUSTUM_TEST TestFrustum(const FRUSTUM& frustum);
    FRUSTUM_TEST TestSphere(const VECTOR3& centre, float radius);
    // True when the volume lies within the axis-aligned box (corner 0 to corner 6, faces
    // included). Never true for BOUNDING_ALWAYS and BOUNDING_NEVER.
    bool LiesInsideBox(const BOX& box);
    // The smallest distance of the volume in front of the frustum's near plane.
    float NearPlaneDistance(const FRUSTUM& frustum);
    // The segment test of this kind of volume (see LineTests.h); 0 for ALWAYS, NEVER, POINT.
    int LineHit(const VECTOR3& start, const VECTOR3& end, VECTOR3* out);

    // How far from the parent's origin this volume reaches, for the merge into a parent's
    // sphere (a box by its local corners); negative when this kind adds nothing (ALWAYS,
    // NEVER). Uses the stored values without refreshing them.
    float ReachInParent() const;

private:
    float m_clipDistance;
    BOUNDING_TYPE m_type;
    SceneNode* m_node;  // the owning node
    float m_radius;
    BOX m_localBox;
    BOX m_worldBox;
    int m_worldBoxDirty;
};
