#pragma once

#include <vek/ErrorCode.h>
#include "core/LinkedList.h"
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "world/BoundingVolume.h"
#include "world/CollisionInfo.h"
#include "world/CollisionTestInfo.h"
#include "world/Frustum.h"

class Object;

enum SCENE_NODE_KIND : int {
    NODE_OBJECT = 0,  // the node of one object; never holds children
    NODE_GROUP = 1,   // stands for an object (its first child) and that object's children
    NODE_CELL = 2,    // an octree cell, or the world's root
};

// One node of a world's scene graph. Nodes hold their object's local transform and a
// bounding volume; world values and group radii are recomputed lazily by the getters.
//
// Rules:
// - Nodes come from a library-wide free-list pool: they are made only by AddChild and go
//   back to the pool when removed from their parent (RemoveFromParent, or a parent's
//   release). A released node releases its children and calls RemoveFromWorld(0) on their
//   owners, so removing an object's node removes every object below it.
// - The world's root is a plain member of the world (MakeWorldRoot); destroying it
//   releases the whole tree.
// - An object node never holds children: adding a child to one first puts the object under
//   a group node, which then stands for the object (the object's scene node is the group).
// - Children of cells keep world-space transforms, so moving a node between cells never
//   changes where it is.
class SceneNode {
public:
    SceneNode();
    ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // Makes this parentless node a world root: a cell with a sphere of radius 10000.
    void MakeWorldRoot();

    // Stores the position; marks this node and its descendants world-dirty, the ancestors'
    // bounds dirty, and this node moved.
    void SetLocalPosition(const VECTOR3& position);
    const VECTOR3& GetLocalPosition() const { return m_localPosition; }
    // Stores rotation and scale (the translation part is ignored); marks this node and its
    // descendants world-dirty, and this node moved when its volume is a box.
    void SetLocalTransform(const MATRIX44& transform);
    const MATRIX44& GetLocalTransform() const { return m_localTransform; }
    const VECTOR3& GetWorldPosition();
    const MATRIX44& GetWorldTransform();
    // The volume, its radius first recomputed from the children when dirty.
    BoundingVolume& GetBoundingVolume();
    // Sets the volume's type; nothing else changes.
    void SetVisBoundingType(BOUNDING_TYPE type);
    // On a group, both act on the object's own node (see ObjectNode).
    void SetLocalBOX(const BOX& box);
    void SetRadius(float radius);

    // The object a group stands for when this node's parent is a group; otherwise null.
    Object* GetParentObject() const;

    // Appends to *out (the caller's list, with the caller's pool) every object at or below
    // this node whose volume passes the frustum, whose flags share a bit with flagMask and
    // whose type bit is in typeMask (a mask of 0 passes all); returns the number appended.
    // A parentless node (the root) is not tested itself.
    int GetObjectsInFrustum(LinkedList<Object*>* out, const FRUSTUM& frustum, unsigned long flagMask,
                            unsigned long typeMask, FRUSTUM_TEST state);
    // As GetObjectsInFrustum for the sphere centre/radius; camera hosts are not skipped.
    int GetObjectsInSphere(LinkedList<Object*>* out, unsigned long flagMask, unsigned long typeMask,
                           const VECTOR3& centre, float radius, FRUSTUM_TEST state);
    // The nearest hit of info's segment among the collidable nodes below this one; 1 and
    // *out filled on a hit, 0 otherwise.
    int TestLine(const CollisionTestInfo& info, CollisionInfo* out);

    // Adds a node of that kind owned by owner (may be null) below this node, grouping this
    // node first when it is an object node; returns the new node. The owner's scene node
    // becomes the new node.
    SceneNode* AddChild(SCENE_NODE_KIND kind, Object* owner);
    // Takes this node out of the graph and releases it (this pointer is dead afterwards). A
    // group left with one child is replaced by that child. The owner of this node, and for a
    // group the owner of the object node it stands for, is not called back.
    void RemoveFromParent();
    // Moves node from its parent's lists to the end of this node's lists. Nothing happens
    // when node is already a child of this node.
    void AdoptChild(SceneNode* node);
    // Moves this node from a group to cell (the world's root or one of its cells), keeping
    // its place, orientation and scale in world space; a group left with one child is replaced
    // by that child. Nothing happens when the node already hangs under a cell.
    void MoveToCell(SceneNode* cell);
    // Adds the object's own node (ObjectNode) to, or removes it from, its parent's
    // collidable list; idempotent.
    void SetCollidable(int on);
    // Lets a moved child of a cell sink into the first child cell that contains it, or climb
    // to the nearest ancestor that does. Called by every object update.
    void UpdateCell();
    // Culls this subtree against the frustum and calls NeedsToBeDrawn on what passes.
    void DrawTraversal(FRUSTUM_TEST state, const FRUSTUM& frustum, int skipTest);
    // Gives this node the box min..max and divides it into cells: each level halves every
    // axis whose count is still positive. Counts are truncated to integers, negatives and NaN
    // count as 0. Fails (nothing changes) when non-cell children were ever added, or with
    // ERROR_INVALID_ARGUMENT when the counts make more than OCTREE_MAX_CELLS cells. Any
    // earlier cells are released first.
    ERROR_CODE BuildOctree(const VECTOR3& min, const VECTOR3& max, float dx, float dy, float dz);

    // The object's own node: this node, or for a group its first child, repeatedly.
    SceneNode* ObjectNode();

    SceneNode* Parent() const { return m_parent; }
    SCENE_NODE_KIND Kind() const { return m_kind; }
    Object* Owner() const { return m_owner; }
    const LinkedList<SceneNode*>& Children() const { return m_children; }
    const LinkedList<SceneNode*>& CollidableChildren() const { return m_collidableChildren; }
    SceneNode* FirstChild() const;
    unsigned CellCount() const { return m_cellCount; }
    bool IsCollidable() const { return m_collidableLink != nullptr; }
    bool IsMoved() const { return m_moved != 0; }

    static constexpr float ROOT_RADIUS = 10000.0f;
    static constexpr long OCTREE_MAX_CELLS = 65536;

protected:
    void updateWorldValues();
    void updateBoundingVolume();

private:
    void initialise(SCENE_NODE_KIND kind, Object* owner);
    SceneNode* appendChild(SCENE_NODE_KIND kind, Object* owner);
    SceneNode* groupFor(SceneNode* objectNode);
    void unlinkChild(SceneNode* child);
    void collapseGroup(SceneNode* group);
    void releaseSubtree();
    void releaseChildren();
    void markWorldDirty();
    void markAncestorsBoundsDirty();
    static void markBoundsDirtyFrom(SceneNode* node);
    void buildCells(const VECTOR3& min, const VECTOR3& max, int dx, int dy, int dz);
    bool sinkIntoCell(BoundingVolume& volume);
    void climbOutOfCell(BoundingVolume& volume);
    bool isGroupOfCameraHost() const;
    bool matchesMasks(unsigned long flagMask, unsigned long typeMask) const;
    Object* collidableOwner() const;
    bool isIgnoredByLineTest(const CollisionTestInfo& info) const;
    void drawDebugVolume();

    Container<SceneNode*>* m_childLink;       // entry in the parent's children list
    Container<SceneNode*>* m_collidableLink;  // entry in the parent's collidable list, or null
    SceneNode* m_parent;                      // null for the root and for idle pooled nodes
    SCENE_NODE_KIND m_kind;
    LinkedList<SceneNode*> m_children;            // all children, in insertion order
    LinkedList<SceneNode*> m_collidableChildren;  // the children line tests visit
    Object* m_owner;  // not owned; null for groups and cells
    VECTOR3 m_localPosition;
    VECTOR3 m_worldPosition;
    MATRIX44 m_localTransform;
    MATRIX44 m_worldTransform;
    BoundingVolume m_volume;
    int m_worldDirty;
    int m_boundsDirty;
    int m_moved;
    unsigned m_cellCount;  // the first m_cellCount children are this node's cells
    int m_hasObjectChildren;

};
