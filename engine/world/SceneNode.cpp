/*
 * Maintains the scene graph. Cell nodes are the world root and its octree cells; group nodes stand
 * for an object together with the objects attached to it; object nodes hold the objects. World
 * positions and transforms are computed lazily: a change pushes a dirty flag down to all
 * descendants, while bounds dirtiness goes up through ancestors to the nearest cell. Nodes come
 * from a free-list pool and their child and collidable links from one shared container pool.
 * Removing a node releases its subtree and tells each owner below it to leave the world.
 * UpdateCell moves an object between octree cells one level per call, and TestLine orders
 * collidable children by volume hit distance before running exact tests.
 */
#include "world/SceneNode.h"

#include "core/Error.h"
#include "script/EngineServices.h"
#include "world/Object.h"
#include "world/SceneDebugDraw.h"

#include <cassert>
#include <cstdio>
#include <vector>

namespace {

// Links of every node's children and collidable lists.
ContainerPool<SceneNode*>& LinkPool()
{
    static ContainerPool<SceneNode*> pool("SceneNode");
    return pool;
}

// Released nodes wait here for reuse; memory goes back to the system only at unload.
class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool()
    {
        // Only nodes waiting in the list are deleted here.
        for (SceneNode* node : m_free) delete node;
    }

    SceneNode* Acquire()
    {
        // A recycled node keeps its old field values; the caller must initialise it, as
        // appendChild does.
        if (m_free.empty()) return new SceneNode();
        SceneNode* node = m_free.back();
        m_free.pop_back();
        return node;
    }
    // The caller passes a node it has unlinked and no longer uses; Acquire hands it out again
    // unchanged.
    void Release(SceneNode* node) { m_free.push_back(node); }

private:
    std::vector<SceneNode*> m_free;
};

NodePool& Nodes()
{
    static NodePool pool;
    return pool;
}

// One node whose volume the segment hits, with the best hit known so far below it.
struct LineCandidate {
    SceneNode* node = nullptr;
    // Starts as the volume hit and is replaced by the exact hit in ExactLineTest.
    CollisionInfo hit;
};

ContainerPool<LineCandidate>& CandidatePool()
{
    static ContainerPool<LineCandidate> pool("LineCandidate");
    return pool;
}

// Keeps the list in ascending distance; equal distances stay in the order they came.
void InsertSorted(LinkedList<LineCandidate>& candidates, const LineCandidate& candidate)
{
    Container<LineCandidate>* link = candidates.Append();
    link->item = candidate;
    // The new item bubbles backwards, and the strict > keeps an equal distance behind earlier
    // entries. Example: distances 2 and 5 plus a new 3 swap once to give 2, 3, 5.
    while (link->previous != nullptr && link->previous->item.hit.distance > link->item.hit.distance) {
        const LineCandidate swapped = link->previous->item;
        link->previous->item = link->item;
        link->item = swapped;
        link = link->previous;
    }
}

unsigned long TypeBit(Object* object)
{
    const ObjectTypeInfo* type = object->GetTypeInfo();
    // A type without a record gets bit 0, which matches no non-zero type mask.
    return type != nullptr ? type->typeBit : 0;
}

// The exact test of a candidate: an object node asks its object, anything else the nodes below.
bool ExactLineTest(LineCandidate& candidate, const CollisionTestInfo& info)
{
    SceneNode* node = candidate.node;
    Object* owner = node->Owner();
    // Only a leaf object node is tested through its owner. A node with collidable children
    // recurses through its own TestLine instead.
    if (node->CollidableChildren().Count() == 0 && node->Kind() == NODE_OBJECT && owner != nullptr) {
        // The type mask filters here, at the owner test; a zero mask lets every type through.
        if (info.typeMask != 0 && (TypeBit(owner) & info.typeMask) == 0) return false;
        // An owner that trusts its volume reports a hit without writing the point.
        VECTOR3 point = candidate.hit.point;
        if (!owner->TestLine(info.start, info.end, &point)) return false;
        candidate.hit.node = node;
        candidate.hit.point = point;
        // The distance is recomputed from the exact point, so the volume distance used for sorting
        // is only a first guess.
        candidate.hit.distance = LineDistance(info.start, point);
        return true;
    }
    CollisionInfo below;
    // The recursion keeps that subtree's candidates in a list of their own.
    if (!node->TestLine(info, &below)) return false;
    candidate.hit = below;
    return true;
}

MATRIX44 WithTranslation(const MATRIX44& transform, const VECTOR3& position)
{
    MATRIX44 result = transform;
    // Row 3 holds the translation, so the transform's own translation is replaced by position.
    result.m[3][0] = position.x;
    result.m[3][1] = position.y;
    result.m[3][2] = position.z;
    return result;
}

// Division counts arrive as script floats: NaN and negatives count as 0, and anything past
// the limit is cut before the conversion so that it stays defined.
int OctreeDivisions(float count)
{
    constexpr float kMaxDivisions = 64.0f;
    // The negated compare is true for NaN as well as for 0 and below. Examples: 2.7 gives 2, -1
    // gives 0 and 100 gives 64.
    if (!(count > 0.0f)) return 0;
    if (count >= kMaxDivisions) return static_cast<int>(kMaxDivisions);
    return static_cast<int>(count);
}

// The number of cells BuildOctree makes for the counts; stops counting past the limit.
long OctreeCellCount(int dx, int dy, int dz)
{
    long total = 0;
    long perLevel = 1;
    // Each level splits along every axis with divisions left, doubling the level's cells per such
    // axis. Example: (2, 1, 0) gives 4, then 4 x 2 = 8, for 12 in total. Stopping once total
    // passes the limit keeps perLevel from overflowing.
    while ((dx > 0 || dy > 0 || dz > 0) && total <= SceneNode::OCTREE_MAX_CELLS) {
        const int axes = (dx > 0 ? 1 : 0) + (dy > 0 ? 1 : 0) + (dz > 0 ? 1 : 0);
        perLevel <<= axes;
        total += perLevel;
        --dx;
        --dy;
        --dz;
    }
    return total;
}

// Replaces every box lo..hi in the list by its two halves along axis, lower half first.
void SplitBoxes(VECTOR3* lo, VECTOR3* hi, int* count, int axis)
{
    // Running from the last box down writes each pair into slots 2i and 2i+1, which no unread box
    // occupies, so the arrays split in place. They need room for twice the count.
    for (int i = *count - 1; i >= 0; --i) {
        const VECTOR3 boxLo = lo[i];
        const VECTOR3 boxHi = hi[i];
        VECTOR3 lowerHi = boxHi;
        VECTOR3 upperLo = boxLo;
        float* lowerHiAxis[3] = {&lowerHi.x, &lowerHi.y, &lowerHi.z};
        float* upperLoAxis[3] = {&upperLo.x, &upperLo.y, &upperLo.z};
        const float loAxis[3] = {boxLo.x, boxLo.y, boxLo.z};
        const float hiAxis[3] = {boxHi.x, boxHi.y, boxHi.z};
        const float middle = loAxis[axis] + (hiAxis[axis] - loAxis[axis]) * 0.5f;
        *lowerHiAxis[axis] = middle;
        *upperLoAxis[axis] = middle;
        lo[2 * i] = boxLo;
        hi[2 * i] = lowerHi;
        lo[2 * i + 1] = upperLo;
        hi[2 * i + 1] = boxHi;
    }
    *count *= 2;
}

} // namespace

SceneNode::SceneNode()
    : m_children(&LinkPool()), m_collidableChildren(&LinkPool()), m_volume(this)
{
    Nodes();  // the pool must outlive every node, the world's root included
    initialise(NODE_OBJECT, nullptr);
}

// Destroying a node releases its children to the pool and tells their owners to leave the world.
SceneNode::~SceneNode() { releaseChildren(); }

void SceneNode::initialise(SCENE_NODE_KIND kind, Object* owner)
{
    m_childLink = nullptr;
    m_collidableLink = nullptr;
    m_parent = nullptr;
    m_kind = kind;
    m_owner = owner;
    // Links owner and node both ways; groupFor and collapseGroup later repoint the owner.
    if (owner != nullptr) owner->SetSceneNode(this);
    m_localPosition = VECTOR3_ZERO;
    m_worldPosition = VECTOR3_ZERO;
    m_localTransform = MATRIX44_IDENTITY;
    m_worldTransform = MATRIX44_IDENTITY;
    m_volume.Reset();
    // The flags start set, so the first read computes world values and bounds.
    m_worldDirty = 1;
    m_boundsDirty = 1;
    m_moved = 1;
    m_cellCount = 0;
    m_hasObjectChildren = 0;
}

void SceneNode::MakeWorldRoot()
{
    releaseChildren();
    initialise(NODE_CELL, nullptr);
    m_volume.SetType(BOUNDING_SPHERE);
    m_volume.SetRadius(ROOT_RADIUS);
    // The root keeps its fixed radius: nothing below it may shrink it to its children's.
    m_boundsDirty = 0;
}

// --- Transforms and bounds ------------------------------------------------------------------

void SceneNode::SetLocalPosition(const VECTOR3& position)
{
    m_localPosition = position;
    // Position changes a node's reach in its parent, so ancestors up to the nearest cell must
    // refit.
    markWorldDirty();
    markAncestorsBoundsDirty();
}

void SceneNode::SetLocalTransform(const MATRIX44& transform)
{
    m_localTransform = transform;
    markWorldDirty();
    // A transform change alters a box's world extent, so box nodes are flagged for UpdateCell to
    // re-check their cell; sphere nodes are not flagged here.
    if (m_volume.Type() == BOUNDING_BOX || m_volume.Type() == BOUNDING_MERGED_BOX) m_moved = 1;
}

const VECTOR3& SceneNode::GetWorldPosition()
{
    if (m_worldDirty) updateWorldValues();
    return m_worldPosition;
}

const MATRIX44& SceneNode::GetWorldTransform()
{
    if (m_worldDirty) updateWorldValues();
    return m_worldTransform;
}

BoundingVolume& SceneNode::GetBoundingVolume()
{
    if (m_boundsDirty) updateBoundingVolume();
    return m_volume;
}

void SceneNode::SetVisBoundingType(BOUNDING_TYPE type) { m_volume.SetType(type); }

void SceneNode::SetLocalBOX(const BOX& box)
{
    SceneNode* node = ObjectNode();
    // Bounds are set on the object node at the bottom of any group chain, not on the group.
    node->m_volume.SetLocalBox(box);
    node->markAncestorsBoundsDirty();
}

void SceneNode::SetRadius(float radius)
{
    SceneNode* node = ObjectNode();
    node->m_volume.SetRadius(radius);
    node->markAncestorsBoundsDirty();
}

void SceneNode::updateWorldValues()
{
    const MATRIX44 local = WithTranslation(m_localTransform, m_localPosition);
    // Under a cell, or with no parent, local values are world values: cells never add a transform
    // of their own.
    if (m_parent != nullptr && m_parent->m_kind != NODE_CELL) {
        const MATRIX44& parentWorld = m_parent->GetWorldTransform();
        m_worldPosition = parentWorld.TransformPoint(m_localPosition);
        // Row vectors: local * parentWorld applies the local transform first, then the parent's.
        m_worldTransform = local * parentWorld;
    } else {
        m_worldPosition = m_localPosition;
        m_worldTransform = local;
    }
    m_worldDirty = 0;
}

void SceneNode::updateBoundingVolume()
{
    // Only a sphere with children is refitted: its radius becomes the largest reach of any child
    // in this node's space. Boxes and leaves keep the volume they were given.
    if (m_children.Count() > 0 && m_volume.Type() == BOUNDING_SPHERE) {
        const float previous = m_volume.Radius();
        float radius = 0.0f;
        for (Container<SceneNode*>* link = m_children.First(); link != nullptr; link = link->next) {
            const float reach = link->item->m_volume.ReachInParent();
            if (reach > radius) radius = reach;
        }
        m_volume.SetRadius(radius);
        // A changed radius refits the parent at once, stopping at a cell.
        if (radius != previous && m_parent != nullptr && m_parent->m_kind != NODE_CELL) {
            m_parent->updateBoundingVolume();
        }
    }
    m_boundsDirty = 0;
}

void SceneNode::markWorldDirty()
{
    m_worldDirty = 1;
    // The world box depends on the world transform, so it is invalidated with it in every
    // descendant.
    m_volume.MarkWorldBoxDirty();
    for (Container<SceneNode*>* link = m_children.First(); link != nullptr; link = link->next) {
        link->item->markWorldDirty();
    }
}

void SceneNode::markBoundsDirtyFrom(SceneNode* node)
{
    // Stops before a cell: cell bounds come from the octree or the root's fixed radius and are
    // never refitted.
    for (; node != nullptr && node->m_kind != NODE_CELL; node = node->m_parent) node->m_boundsDirty = 1;
}

void SceneNode::markAncestorsBoundsDirty()
{
    markBoundsDirtyFrom(m_parent);
    // m_moved makes the next UpdateCell check which cell should hold the node.
    m_moved = 1;
}

// --- Structure ------------------------------------------------------------------------------

SceneNode* SceneNode::FirstChild() const
{
    const Container<SceneNode*>* first = m_children.First();
    return first != nullptr ? first->item : nullptr;
}

SceneNode* SceneNode::ObjectNode()
{
    SceneNode* node = this;
    while (node->m_kind == NODE_GROUP && node->FirstChild() != nullptr) node = node->FirstChild();
    return node;
}

Object* SceneNode::GetParentObject() const
{
    if (m_parent == nullptr || m_parent->m_kind != NODE_GROUP) return nullptr;
    const SceneNode* first = m_parent->FirstChild();
    return first != nullptr ? first->m_owner : nullptr;
}

SceneNode* SceneNode::AddChild(SCENE_NODE_KIND kind, Object* owner)
{
    SceneNode* node = this;
    // Children never hang under an object node. Climbing from an object node, the loop reuses the
    // group it heads or makes one with groupFor. Example: adding to a bare object node under a
    // cell makes a group in the cell holding that object, and the child is appended to the group.
    while (node->m_owner != nullptr) {
        SceneNode* parent = node->m_parent;
        if (parent == nullptr) return nullptr;  // a detached object node has nowhere to group
        // An object node that heads its group uses that group. One deeper inside another group
        // gets its own nested group.
        if (parent->m_kind == NODE_GROUP && parent->FirstChild() == node) node = parent;
        else node = parent->groupFor(node);
    }
    return node->appendChild(kind, owner);
}

SceneNode* SceneNode::appendChild(SCENE_NODE_KIND kind, Object* owner)
{
    SceneNode* child = Nodes().Acquire();
    child->initialise(kind, owner);
    child->m_parent = this;
    child->m_childLink = m_children.Append();
    child->m_childLink->item = child;
    // Object nodes start outside the collidable list, and SetCollidable adds them later; groups
    // and cells always join it.
    if (kind != NODE_OBJECT) {
        child->m_collidableLink = m_collidableChildren.Append();
        child->m_collidableLink->item = child;
    }
    // Any group or object child stops BuildOctree from splitting this node again.
    if (kind != NODE_CELL) m_hasObjectChildren = 1;
    markBoundsDirtyFrom(this);
    return child;
}

// Puts objectNode, a child of this node, under a new group that takes its place in space.
SceneNode* SceneNode::groupFor(SceneNode* objectNode)
{
    assert(objectNode->m_owner != nullptr && objectNode->m_parent == this);
    SceneNode* group = appendChild(NODE_GROUP, nullptr);
    group->m_volume.SetType(BOUNDING_SPHERE);
    group->AdoptChild(objectNode);
    // The group takes the object's place and transform, and the object node sits at the group's
    // origin, so its world values are unchanged.
    group->m_localPosition = objectNode->m_localPosition;
    group->m_localTransform = objectNode->m_localTransform;
    objectNode->m_localPosition = VECTOR3_ZERO;
    objectNode->m_localTransform = MATRIX44_IDENTITY;
    objectNode->markWorldDirty();
    // From here the object's scene node is the group; ObjectNode leads back to the object's own
    // node.
    objectNode->m_owner->SetSceneNode(group);
    return group;
}

void SceneNode::AdoptChild(SceneNode* node)
{
    assert(node != nullptr && node != this);
    SceneNode* previousParent = node->m_parent;
    // Re-adopting a child does nothing, so the child keeps its place in both lists.
    if (previousParent == this) return;
    // Membership is read before unlinkChild clears the link, then carried over to the new parent.
    const bool collidable = node->m_collidableLink != nullptr;
    if (previousParent != nullptr) previousParent->unlinkChild(node);
    node->m_parent = this;
    node->m_childLink = m_children.Append();
    node->m_childLink->item = node;
    if (collidable) {
        node->m_collidableLink = m_collidableChildren.Append();
        node->m_collidableLink->item = node;
    }
    // Only the new parent's chain is marked here; unlinkChild has marked the old one's.
    markBoundsDirtyFrom(this);
}

void SceneNode::MoveToCell(SceneNode* cell)
{
    SceneNode* group = m_parent;
    // Only a node inside a group moves. A node already in a cell, or a target that is not a cell,
    // is left alone.
    if (group == nullptr || group->m_kind == NODE_CELL || cell == nullptr || cell->m_kind != NODE_CELL) return;
    if (group->FirstChild() == this) return;  // the object the group stands for stays with it
    // World values are read before the move because under a cell they become the local values.
    const MATRIX44 transform = GetWorldTransform();
    const VECTOR3 position = GetWorldPosition();
    cell->AdoptChild(this);
    cell->m_hasObjectChildren = 1;
    m_localTransform = transform;
    m_localPosition = position;
    markWorldDirty();
    m_moved = 1;
    // A group left with only its object dissolves back into a plain object node.
    if (group->m_kind == NODE_GROUP && group->m_children.Count() == 1) collapseGroup(group);
}

void SceneNode::unlinkChild(SceneNode* child)
{
    m_children.Remove(child->m_childLink);
    if (child->m_collidableLink != nullptr) m_collidableChildren.Remove(child->m_collidableLink);
    child->m_childLink = nullptr;
    child->m_collidableLink = nullptr;
    child->m_parent = nullptr;
    markBoundsDirtyFrom(this);
}

void SceneNode::RemoveFromParent()
{
    SceneNode* parent = m_parent;
    if (parent == nullptr) return;  // the root stays with its world
    // The object whose node this is (for a group, the object it stands for) is the one
    // leaving; only the objects below it are told.
    ObjectNode()->m_owner = nullptr;
    m_owner = nullptr;
    parent->unlinkChild(this);
    // Only the object the group stands for is left, so the group is dissolved.
    if (parent->m_kind == NODE_GROUP && parent->m_children.Count() == 1) collapseGroup(parent);
    releaseSubtree();
}

// The group's only child takes the group's place in its parent and in space.
void SceneNode::collapseGroup(SceneNode* group)
{
    SceneNode* grandparent = group->m_parent;
    SceneNode* only = group->FirstChild();
    if (grandparent == nullptr || only == nullptr) return;
    grandparent->AdoptChild(only);
    only->m_localPosition = group->m_localPosition;
    only->m_localTransform = group->m_localTransform;
    only->markWorldDirty();
    only->m_moved = 1;
    // The object gets its own node back, undoing groupFor.
    if (only->m_owner != nullptr) only->m_owner->SetSceneNode(only);
    // The group is unlinked only after its child has left it, so releaseSubtree frees just the
    // empty, ownerless group.
    grandparent->unlinkChild(group);
    group->releaseSubtree();
}

// Releases this unlinked node and everything below it; their owners leave the world.
void SceneNode::releaseSubtree()
{
    // Callers must unlink first, since a released node is handed out again by the next Acquire.
    assert(m_parent == nullptr && m_childLink == nullptr);
    // Children are released depth first, before this node's owner is told to leave.
    releaseChildren();
    Object* owner = m_owner;
    // The owner is cleared before the call, so any re-entry finds no owner on this node.
    m_owner = nullptr;
    if (owner != nullptr) owner->RemoveFromWorld(0);
    Nodes().Release(this);
}

void SceneNode::releaseChildren()
{
    // All collidable links go at once; each child's link is nulled below so that nothing removes
    // it twice.
    m_collidableChildren.Clear();
    // Take the first child each time: an owner told to leave may change what follows.
    while (Container<SceneNode*>* link = m_children.First()) {
        SceneNode* child = link->item;
        m_children.Remove(link);
        child->m_childLink = nullptr;
        child->m_collidableLink = nullptr;
        child->m_parent = nullptr;
        child->releaseSubtree();
    }
    m_cellCount = 0;
}

void SceneNode::SetCollidable(int on)
{
    // Works on the object node beneath any groups, in its parent's collidable list.
    SceneNode* node = ObjectNode();
    SceneNode* parent = node->m_parent;
    if (parent == nullptr) return;
    if (on != 0 && node->m_collidableLink == nullptr) {
        node->m_collidableLink = parent->m_collidableChildren.Append();
        node->m_collidableLink->item = node;
    } else if (on == 0 && node->m_collidableLink != nullptr) {
        parent->m_collidableChildren.Remove(node->m_collidableLink);
        node->m_collidableLink = nullptr;
    }
}

// --- Octree ---------------------------------------------------------------------------------

ERROR_CODE SceneNode::BuildOctree(const VECTOR3& min, const VECTOR3& max, float dx, float dy, float dz)
{
    // Building is refused once any group or object has been added; a node holding only cells is
    // rebuilt.
    if (m_hasObjectChildren) return BaseError(ERROR_FAILED, "cannot build octree. Node already has children.");
    const int x = OctreeDivisions(dx);
    const int y = OctreeDivisions(dy);
    const int z = OctreeDivisions(dz);
    // The check comes before releaseChildren, so a refused build leaves the existing cells intact.
    if (OctreeCellCount(x, y, z) > OCTREE_MAX_CELLS) {
        return BaseError(ERROR_INVALID_ARGUMENT, "BuildOctree: divisions (%d, %d, %d) make more than %ld cells", x, y,
                         z, OCTREE_MAX_CELLS);
    }
    releaseChildren();
    buildCells(min, max, x, y, z);
    return ERROR_NONE;
}

void SceneNode::buildCells(const VECTOR3& min, const VECTOR3& max, int dx, int dy, int dz)
{
    m_volume.SetType(BOUNDING_BOX);
    m_volume.SetLocalBox(MakeBox(min, max));
    // Only the first entries get min and max; SplitBoxes fills the rest. At most three splits give
    // at most 8 boxes.
    VECTOR3 lo[8] = {min};
    VECTOR3 hi[8] = {max};
    int count = 1;
    // Each call splits at most once per axis and passes the remaining counts down. Example: (2, 0,
    // 1) makes 4 cells here, and each of them splits once more along x.
    if (dx > 0) SplitBoxes(lo, hi, &count, 0), --dx;
    if (dy > 0) SplitBoxes(lo, hi, &count, 1), --dy;
    if (dz > 0) SplitBoxes(lo, hi, &count, 2), --dz;
    assert(count <= 8);
    // No axis was left to split, so this node is a leaf cell.
    if (count <= 1) return;
    for (int i = 0; i < count; ++i) {
        appendChild(NODE_CELL, nullptr)->buildCells(lo[i], hi[i], dx, dy, dz);
        // The cells come first in the child list, ahead of any object added later, and m_cellCount
        // counts only them; sinkIntoCell relies on both.
        ++m_cellCount;
    }
}

void SceneNode::UpdateCell()
{
    // Only a moved node directly under a cell is checked.
    if (!m_moved || m_parent == nullptr || m_parent->m_kind != NODE_CELL) return;
    BoundingVolume& volume = GetBoundingVolume();
    SceneNode* parent = m_parent;
    if (!volume.LiesInsideBox(parent->GetBoundingVolume().WorldBox())) {
        climbOutOfCell(volume);
        return;
    }
    // Sinking keeps moved set, so that the next update tries one level deeper.
    if (parent->m_cellCount == 0 || !sinkIntoCell(volume)) m_moved = 0;
}

bool SceneNode::sinkIntoCell(BoundingVolume& volume)
{
    Container<SceneNode*>* link = m_parent->m_children.First();
    // The first m_cellCount children are the cells, so the walk stops before the objects that
    // share the list.
    for (unsigned i = 0; i < m_parent->m_cellCount && link != nullptr; ++i, link = link->next) {
        SceneNode* cell = link->item;
        // The volume must lie wholly inside a child cell, and it sinks only one level per call.
        if (volume.LiesInsideBox(cell->GetBoundingVolume().WorldBox())) {
            cell->AdoptChild(this);
            return true;
        }
    }
    return false;
}

void SceneNode::climbOutOfCell(BoundingVolume& volume)
{
    SceneNode* top = m_parent;
    // Climbs to the first ancestor whose world box wholly holds the volume. A volume that fits
    // nowhere goes to the topmost node.
    for (SceneNode* ancestor = m_parent->m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
        if (volume.LiesInsideBox(ancestor->GetBoundingVolume().WorldBox())) {
            ancestor->AdoptChild(this);
            return;
        }
        top = ancestor;
    }
    // m_moved is cleared here. Landing in a fitting ancestor above leaves it set, so the next
    // update may sink again.
    top->AdoptChild(this);
    m_moved = 0;
}

// --- Traversals -----------------------------------------------------------------------------

bool SceneNode::isGroupOfCameraHost() const
{
    if (m_kind != NODE_GROUP) return false;
    const SceneNode* first = FirstChild();
    // A camera host's group, with everything attached to it, is skipped by drawing and by frustum
    // queries.
    return first != nullptr && first->m_owner != nullptr && (first->m_owner->GetFlags() & CAMERA_HOST) != 0;
}

bool SceneNode::matchesMasks(unsigned long flagMask, unsigned long typeMask) const
{
    if (flagMask != 0 && (m_owner->GetFlags() & flagMask) == 0) return false;
    return typeMask == 0 || (TypeBit(m_owner) & typeMask) != 0;
}

void SceneNode::DrawTraversal(FRUSTUM_TEST state, const FRUSTUM& frustum, int skipTest)
{
    BoundingVolume& volume = GetBoundingVolume();
    // Once a node is fully inside, its children skip the test; skipTest lets the caller force the
    // first level through untested.
    if (state == FRUSTUM_INTERSECT && !skipTest) {
        state = volume.TestFrustum(frustum);
        if (state == FRUSTUM_OUTSIDE) return;
    }
    if (isGroupOfCameraHost()) return;
    if (m_owner != nullptr) {
        // A child of an object node takes that object's view distance instead of its own.
        const bool parentIsObject = m_parent != nullptr && m_parent->m_kind == NODE_OBJECT && m_parent->m_owner;
        m_owner->SetViewDistance(parentIsObject ? m_parent->m_owner->GetViewDistance()
                                                : NearDistance(frustum, GetWorldPosition()));
        m_owner->NeedsToBeDrawn();
    }
    if (EngineServices::DrawSceneGraph()) drawDebugVolume();
    // A child is visited only when its clip distance reaches this node's nearest distance.
    const float nearest = volume.NearPlaneDistance(frustum);
    for (Container<SceneNode*>* link = m_children.First(); link != nullptr; link = link->next) {
        SceneNode* child = link->item;
        if (nearest <= child->GetBoundingVolume().ClipDistance()) child->DrawTraversal(state, frustum, 0);
    }
}

void SceneNode::drawDebugVolume()
{
    SceneDebugDrawer* drawer = GetSceneDebugDrawer();
    if (drawer == nullptr) return;
    const VECTOR4 colour = m_kind == NODE_OBJECT ? DEBUG_COLOUR_OBJECT
                           : m_kind == NODE_GROUP ? DEBUG_COLOUR_GROUP
                           : m_kind == NODE_CELL  ? DEBUG_COLOUR_CELL
                                                  : DEBUG_COLOUR_OTHER;
    DrawVolumeOutline(*drawer, GetBoundingVolume(), colour);
    if (m_kind != NODE_CELL && m_parent != nullptr && m_parent->m_kind == NODE_CELL) {
        char text[32];
        // The label shows how many child cells the object's cell has.
        std::snprintf(text, sizeof text, "SC: %u", m_parent->m_cellCount);
        drawer->DrawLabel(GetWorldPosition(), text);
    }
}

int SceneNode::GetObjectsInFrustum(LinkedList<Object*>* out, const FRUSTUM& frustum, unsigned long flagMask,
                                   unsigned long typeMask, FRUSTUM_TEST state)
{
    // The root is not tested itself, as in the draw traversal: its volume bounds nothing.
    if (state != FRUSTUM_INSIDE && m_parent != nullptr) {
        state = GetBoundingVolume().TestFrustum(frustum);
        if (state == FRUSTUM_OUTSIDE) return 0;
    }
    if (isGroupOfCameraHost()) return 0;
    int count = 0;
    if (m_owner != nullptr && matchesMasks(flagMask, typeMask)) {
        // Objects are appended in traversal order, each before the objects attached below it.
        out->Append()->item = m_owner;
        count = 1;
    }
    for (Container<SceneNode*>* link = m_children.First(); link != nullptr; link = link->next) {
        count += link->item->GetObjectsInFrustum(out, frustum, flagMask, typeMask, state);
    }
    return count;
}

int SceneNode::GetObjectsInSphere(LinkedList<Object*>* out, unsigned long flagMask, unsigned long typeMask,
                                  const VECTOR3& centre, float radius, FRUSTUM_TEST state)
{
    // Same pruning as the frustum query, but camera-host groups are not skipped here.
    if (state != FRUSTUM_INSIDE && m_parent != nullptr) {
        state = GetBoundingVolume().TestSphere(centre, radius);
        if (state == FRUSTUM_OUTSIDE) return 0;
    }
    int count = 0;
    if (m_owner != nullptr && matchesMasks(flagMask, typeMask)) {
        out->Append()->item = m_owner;
        count = 1;
    }
    for (Container<SceneNode*>* link = m_children.First(); link != nullptr; link = link->next) {
        count += link->item->GetObjectsInSphere(out, flagMask, typeMask, centre, radius, state);
    }
    return count;
}

// --- Line test ------------------------------------------------------------------------------

Object* SceneNode::collidableOwner() const
{
    // A group answers for the first object node in its collidable list.
    if (m_kind != NODE_GROUP) return m_owner;
    const Container<SceneNode*>* first = m_collidableChildren.First();
    return first != nullptr ? first->item->m_owner : nullptr;
}

bool SceneNode::isIgnoredByLineTest(const CollisionTestInfo& info) const
{
    const Object* owner = collidableOwner();
    if (owner == nullptr) return false;
    // A node without an owner, such as a cell or a group with no collidable object, is never
    // ignored.
    return owner == info.ignore1 || owner == info.ignore2 || (owner->GetFlags() & COLLIDABLE) == 0;
}

int SceneNode::TestLine(const CollisionTestInfo& info, CollisionInfo* out)
{
    LinkedList<LineCandidate> candidates(&CandidatePool());
    for (Container<SceneNode*>* link = m_collidableChildren.First(); link != nullptr; link = link->next) {
        SceneNode* child = link->item;
        if (child == info.ignoreNode || child->isIgnoredByLineTest(info)) continue;
        LineCandidate candidate;
        // The volume test gives a first point, used only for ordering.
        if (!child->GetBoundingVolume().LineHit(info.start, info.end, &candidate.hit.point)) continue;
        candidate.node = child;
        candidate.hit.node = child;
        candidate.hit.distance = LineDistance(info.start, candidate.hit.point);
        InsertSorted(candidates, candidate);
    }

    Container<LineCandidate>* link = candidates.First();
    while (link != nullptr && !ExactLineTest(link->item, info)) link = link->next;
    if (link == nullptr) return 0;
    LineCandidate* best = &link->item;
    // Later candidates can only win with a hit before the best one, on the shortened segment.
    for (link = link->next; link != nullptr && link->item.hit.distance <= best->hit.distance; link = link->next) {
        // Cutting the segment at the best point means later exact tests report only hits in front
        // of it.
        CollisionTestInfo shortened = info;
        shortened.end = best->hit.point;
        if (ExactLineTest(link->item, shortened) && link->item.hit.distance < best->hit.distance) best = &link->item;
    }
    *out = best->hit;
    return 1;
}
