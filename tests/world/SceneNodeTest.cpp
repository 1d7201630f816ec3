/*
 * Exercises the scene graph through a fixture whose root is made a world root before each test.
 * Giving an object node a child object wraps it in a group node that takes its place under the
 * parent, and the group collapses once only the object's own node is left. The tests follow
 * positions, radii, collidable lists and removal through those changes. Octree tests build cells
 * under the root and move nodes between them one level per UpdateCell. Frustum, sphere and draw
 * traversals, debug outlines through the installed drawer, and nearest-hit line tests complete the
 * set, with SceneTestObject recording what each traversal calls.
 */
#include "SceneTestObject.h"

#include "core/Log.h"
#include "host/VekEngine.h"
#include "world/SceneDebugDraw.h"
#include "world/SceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Absolute tolerance per component used by ExpectPoint, since the expected points pass through
// matrix products.
constexpr float kNear = 1e-4f;

void ExpectPoint(const VECTOR3& expected, const VECTOR3& actual, const char* note = "")
{
    EXPECT_NEAR(expected.x, actual.x, kNear) << note;
    EXPECT_NEAR(expected.y, actual.y, kNear) << note;
    EXPECT_NEAR(expected.z, actual.z, kNear) << note;
}

// A quarter turn about y: (x, y, z) -> (z, y, -x) for row vectors.
MATRIX44 QuarterTurnY()
{
    // With these entries (1, 0, 0) becomes (0, 0, -1), which is why a child one unit along x ends
    // up one unit toward -z in the tests below.
    MATRIX44 m = MATRIX44_IDENTITY;
    m.m[0][0] = 0;
    m.m[0][2] = -1;
    m.m[2][0] = 1;
    m.m[2][2] = 0;
    return m;
}

std::vector<SceneNode*> ChildrenOf(const SceneNode& node)
{
    std::vector<SceneNode*> children;
    // Walks the child list in its own order, so the vector comparisons below also check where each
    // node was inserted.
    for (auto* link = node.Children().First(); link != nullptr; link = link->next) children.push_back(link->item);
    return children;
}

class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override { m_root.MakeWorldRoot(); }

    // Objects outlive the root, whose release tells them to leave the world.
    SceneTestObject& Make(unsigned long typeBit = 0x1)
    {
        // Each object sits behind a unique_ptr, so the references handed out stay valid when the
        // vector grows.
        m_objects.push_back(std::make_unique<SceneTestObject>(typeBit));
        return *m_objects.back();
    }
    Object& MakePlain()
    {
        m_plainObjects.push_back(std::make_unique<Object>());
        return *m_plainObjects.back();
    }

    std::vector<std::unique_ptr<SceneTestObject>> m_objects;
    std::vector<std::unique_ptr<Object>> m_plainObjects;
    // Declared last, so it is destroyed first, before the objects held in the two vectors.
    SceneNode m_root;
};

// --- Groups ---------------------------------------------------------------------------------

TEST_F(SceneGraphTest, AChildObjectGroupsItsParentAndMovesWithIt)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneNode* aNode = AddSphereObject(m_root, a, {10, 0, 0}, 1);
    a.SetTransform(QuarterTurnY());
    // Giving a's node a child wraps it: a.GetSceneNode() now returns the new group, while aNode
    // stays inside it.
    SceneNode* bNode = a.GetSceneNode()->AddChild(NODE_OBJECT, &b);
    bNode->SetLocalPosition({1, 0, 0});

    SceneNode* group = a.GetSceneNode();
    ASSERT_NE(aNode, group);
    EXPECT_EQ(NODE_GROUP, group->Kind());
    EXPECT_EQ(&m_root, group->Parent());
    EXPECT_EQ(aNode, group->FirstChild()) << "the object's own node comes first";
    // The group takes over a's placement at (10, 0, 0), and a's own node sits at the group's
    // origin.
    ExpectPoint({10, 0, 0}, group->GetLocalPosition());
    ExpectPoint({0, 0, 0}, aNode->GetLocalPosition());
    ExpectPoint({10, 0, 0}, aNode->GetWorldPosition());
    EXPECT_EQ(&a, bNode->GetParentObject());
    EXPECT_EQ(nullptr, group->GetParentObject());

    // b's local (1, 0, 0) is turned to (0, 0, -1) and added to (10, 0, 0); after a moves to (20,
    // 0, 5), the same offset gives (20, 0, 4).
    ExpectPoint({10, 0, -1}, bNode->GetWorldPosition(), "turned with its parent");
    a.SetPosition({20, 0, 5});
    ExpectPoint({20, 0, 4}, bNode->GetWorldPosition());
    ExpectPoint({20, 0, 5}, aNode->GetWorldPosition());
}

TEST_F(SceneGraphTest, AGrandchildJoinsTheGroupOfItsParent)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneTestObject& c = Make();
    AddSphereObject(m_root, a, {0, 0, 0}, 1);
    SceneNode* bNode = a.GetSceneNode()->AddChild(NODE_OBJECT, &b);
    SceneNode* group = a.GetSceneNode();
    SceneNode* cNode = a.GetSceneNode()->AddChild(NODE_OBJECT, &c);
    // A further child joins the existing group instead of wrapping it again, so the group holds
    // three nodes: a's, b's and c's.
    EXPECT_EQ(group, a.GetSceneNode());
    EXPECT_EQ(3u, group->Children().Count());
    // A child of a child object gets a group of its own inside the first one.
    SceneTestObject& d = Make();
    // d's parent is b, so b's node is wrapped in a nested group inside a's.
    b.GetSceneNode()->AddChild(NODE_OBJECT, &d);
    EXPECT_EQ(NODE_GROUP, b.GetSceneNode()->Kind());
    EXPECT_EQ(group, b.GetSceneNode()->Parent());
    EXPECT_EQ(bNode, b.GetSceneNode()->FirstChild());
    EXPECT_EQ(&b, d.GetSceneNode()->GetParentObject());
    EXPECT_EQ(&a, cNode->GetParentObject());
}

TEST_F(SceneGraphTest, RemovingTheLastChildCollapsesTheGroup)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneNode* aNode = AddSphereObject(m_root, a, {10, 2, 0}, 1);
    a.SetTransform(QuarterTurnY());
    a.GetSceneNode()->AddChild(NODE_OBJECT, &b);
    ASSERT_NE(aNode, a.GetSceneNode());

    // Removing the only child leaves a's node alone in the group, so the group dissolves and aNode
    // goes back under the root.
    b.RemoveFromWorld(1);
    EXPECT_EQ(nullptr, b.GetSceneNode());
    EXPECT_EQ(aNode, a.GetSceneNode());
    EXPECT_EQ(&m_root, aNode->Parent());
    EXPECT_EQ(std::vector<SceneNode*>{aNode}, ChildrenOf(m_root));
    ExpectPoint({10, 2, 0}, aNode->GetLocalPosition());
    ExpectPoint({10, 2, 0}, aNode->GetWorldPosition());
    // Transforming (1, 0, 0) and taking off the translation gives (0, 0, -1): the quarter turn
    // moved from the group onto aNode.
    ExpectPoint({0, 0, -1}, aNode->GetWorldTransform().TransformPoint({1, 0, 0}) - VECTOR3{10, 2, 0});
}

// A child taken out of a turned group keeps its place and facing in the world; the group it
// leaves alone collapses, and its old parent's moves no longer carry it.
TEST_F(SceneGraphTest, MovingAChildToACellKeepsItWhereItIs)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneNode* aNode = AddSphereObject(m_root, a, {10, 2, 0}, 1);
    a.SetTransform(QuarterTurnY());
    SceneNode* bNode = a.GetSceneNode()->AddChild(NODE_OBJECT, &b);
    bNode->SetLocalPosition({1, 0, 0});

    SceneNode* group = a.GetSceneNode();
    // The object's own node does not leave its group through MoveToCell while the group exists.
    aNode->MoveToCell(&m_root);
    EXPECT_EQ(group, aNode->Parent()) << "the object a group stands for stays in it";
    // Taking b out leaves only aNode in the group, which collapses; b is listed under the root
    // ahead of aNode.
    bNode->MoveToCell(&m_root);
    EXPECT_EQ(&m_root, bNode->Parent());
    EXPECT_EQ(aNode, a.GetSceneNode());
    EXPECT_EQ((std::vector<SceneNode*>{bNode, aNode}), ChildrenOf(m_root));
    // b keeps its world place (10, 2, -1) and its turn, (1, 0, 0) to (0, 0, -1), across the move.
    ExpectPoint({10, 2, -1}, bNode->GetWorldPosition());
    ExpectPoint({0, 0, -1}, bNode->GetWorldTransform().TransformPoint({1, 0, 0}) - VECTOR3{10, 2, -1});

    a.SetPosition({20, 0, 0});
    // b is no longer below a, so a's move leaves it at (10, 2, -1).
    ExpectPoint({10, 2, -1}, bNode->GetWorldPosition());
    bNode->MoveToCell(&m_root);
    EXPECT_EQ(&m_root, bNode->Parent()) << "a node under a cell stays";
}

TEST_F(SceneGraphTest, RemovingAnObjectRemovesEveryObjectBelowIt)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneTestObject& c = Make();
    SceneTestObject& d = Make();
    AddSphereObject(m_root, a, {0, 0, 0}, 1);
    a.GetSceneNode()->AddChild(NODE_OBJECT, &b);
    b.GetSceneNode()->AddChild(NODE_OBJECT, &c);
    AddSphereObject(m_root, d, {5, 0, 0}, 1);

    // c sits in a group nested inside a's and still loses its node; d, a sibling under the root,
    // keeps its own.
    a.RemoveFromWorld(1);
    EXPECT_EQ(nullptr, a.GetSceneNode());
    EXPECT_EQ(nullptr, b.GetSceneNode());
    EXPECT_EQ(nullptr, c.GetSceneNode());
    EXPECT_EQ(std::vector<SceneNode*>{d.GetSceneNode()}, ChildrenOf(m_root));
}

TEST_F(SceneGraphTest, GroupRadiusEnclosesSpheresPointsAndBoxes)
{
    SceneTestObject& a = Make();
    SceneTestObject& sphere = Make();
    SceneTestObject& box = Make();
    AddSphereObject(m_root, a, {0, 0, 0}, 1);
    AddSphereObject(*a.GetSceneNode(), sphere, {3, 0, 0}, 1);
    SceneNode* group = a.GetSceneNode();
    // a reaches 1 from the group origin and sphere reaches 3 + 1 = 4, so the larger reach sets the
    // radius.
    EXPECT_FLOAT_EQ(4.0f, group->GetBoundingVolume().Radius());

    SceneNode* boxNode = group->AddChild(NODE_OBJECT, &box);
    // Both box kinds must give the same radius; SCOPED_TRACE names the kind when an expectation
    // fails.
    for (const BOUNDING_TYPE type : {BOUNDING_BOX, BOUNDING_MERGED_BOX}) {
        SCOPED_TRACE(type);
        boxNode->SetVisBoundingType(type);
        boxNode->SetLocalBOX(MakeBox({-2, -2, -2}, {2, 2, 2}));
        boxNode->SetLocalPosition({0, 6, 0});
        // The box centre lies 6 away and its half-diagonal is sqrt(4 + 4 + 4) = sqrt(12), added
        // whole, although the farthest corner, (2, 8, 2), lies only sqrt(72), about 8.49, away.
        EXPECT_FLOAT_EQ(6.0f + std::sqrt(12.0f), group->GetBoundingVolume().Radius());
    }

    boxNode->SetVisBoundingType(BOUNDING_POINT);
    boxNode->SetLocalPosition({0, 7, 0});
    // As a point, the node adds only its distance, 7, which now exceeds the sphere child's reach
    // of 4.
    EXPECT_FLOAT_EQ(7.0f, group->GetBoundingVolume().Radius());
}

TEST_F(SceneGraphTest, TheRootKeepsItsFixedSphere)
{
    SceneTestObject& a = Make();
    AddSphereObject(m_root, a, {3, 0, 0}, 1);
    // A child at 3 changes neither the root's volume kind nor its ROOT_RADIUS.
    EXPECT_EQ(BOUNDING_SPHERE, m_root.GetBoundingVolume().Type());
    EXPECT_FLOAT_EQ(SceneNode::ROOT_RADIUS, m_root.GetBoundingVolume().Radius());
}

TEST_F(SceneGraphTest, SetRadiusOnAGroupSetsTheObjectsOwnNode)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneNode* aNode = AddSphereObject(m_root, a, {0, 0, 0}, 1);
    AddSphereObject(*a.GetSceneNode(), b, {2, 0, 0}, 0.5f);
    // Called on the group, the radius goes to aNode; the group then reaches 7, since b only
    // reaches 2 + 0.5.
    a.GetSceneNode()->SetRadius(7);
    EXPECT_FLOAT_EQ(7.0f, aNode->GetBoundingVolume().Radius());
    EXPECT_FLOAT_EQ(7.0f, a.GetSceneNode()->GetBoundingVolume().Radius()) << "the group grows with it";
}

TEST_F(SceneGraphTest, AdoptingAChildItAlreadyHasChangesNothing)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneNode* aNode = AddSphereObject(m_root, a, {0, 0, 0}, 1);
    SceneNode* bNode = AddSphereObject(m_root, b, {0, 0, 0}, 1);
    aNode->SetCollidable(1);
    // aNode is already a child and already collidable; adopting it again must neither move it nor
    // add a second collidable entry.
    m_root.AdoptChild(aNode);
    EXPECT_EQ((std::vector<SceneNode*>{aNode, bNode}), ChildrenOf(m_root));
    EXPECT_EQ(1u, m_root.CollidableChildren().Count());
}

TEST_F(SceneGraphTest, CollidableIsIdempotentAndActsOnTheObjectsOwnNode)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    SceneNode* aNode = AddSphereObject(m_root, a, {0, 0, 0}, 1);
    a.SetFlag(COLLIDABLE, 1);
    // The repeated set must not add a duplicate entry.
    a.SetFlag(COLLIDABLE, 1);
    EXPECT_EQ(1u, m_root.CollidableChildren().Count());

    a.GetSceneNode()->AddChild(NODE_OBJECT, &b);
    SceneNode* group = a.GetSceneNode();
    EXPECT_EQ(1u, m_root.CollidableChildren().Count()) << "the group replaced the object's entry";
    EXPECT_EQ(group, m_root.CollidableChildren().First()->item);
    EXPECT_TRUE(aNode->IsCollidable()) << "the own node keeps its entry inside the group";

    a.SetFlag(COLLIDABLE, 1);  // now called with the group as the object's node
    EXPECT_EQ(1u, m_root.CollidableChildren().Count());
    EXPECT_EQ(1u, group->CollidableChildren().Count());

    // Clearing twice removes aNode's entry inside the group only once and leaves the group's own
    // entry under the root.
    a.SetFlag(COLLIDABLE, 0);
    a.SetFlag(COLLIDABLE, 0);
    EXPECT_FALSE(aNode->IsCollidable());
    EXPECT_EQ(0u, group->CollidableChildren().Count());
    EXPECT_EQ(1u, m_root.CollidableChildren().Count()) << "groups stay collidable";

    a.SetFlag(COLLIDABLE, 1);
    b.RemoveFromWorld(1);  // collapses the group
    // After the collapse, aNode, collidable again, replaces the group in both the child list and
    // the collidable list.
    EXPECT_EQ(std::vector<SceneNode*>{aNode}, ChildrenOf(m_root));
    ASSERT_EQ(1u, m_root.CollidableChildren().Count());
    EXPECT_EQ(aNode, m_root.CollidableChildren().First()->item);
}

// --- Octree ---------------------------------------------------------------------------------

unsigned CountCells(const SceneNode& node)
{
    unsigned count = 0;
    for (auto* link = node.Children().First(); link != nullptr; link = link->next) {
        // Only cell nodes are counted, recursing into each one; object and group nodes are skipped
        // along with anything beneath them.
        if (link->item->Kind() == NODE_CELL) count += 1 + CountCells(*link->item);
    }
    return count;
}

TEST_F(SceneGraphTest, BuildOctreeCellCounts)
{
    struct Case {
        const char* name;
        VECTOR3 divisions;
        unsigned topCells;
        unsigned allCells;
    };
    // Divisions are levels per axis, and each level halves every cell on each axis still taking
    // part. {2, 1, 2} gives 8 top cells, each split again on x and z into 4, so 8 + 32 = 40. {3,
    // 0, 0} gives 2 + 4 + 8 = 14. {1.9, 0.5, 0} is cut to {1, 0, 0}, giving 2.
    const Case cases[] = {
        {"none: only the root's box", {0, 0, 0}, 0, 0},
        {"one level", {1, 1, 1}, 8, 8},
        {"two levels on x and z", {2, 1, 2}, 8, 40},
        {"x alone", {3, 0, 0}, 2, 14},
        {"negatives count as zero", {-3, 1, -1}, 2, 2},
        {"fractions are cut", {1.9f, 0.5f, 0}, 2, 2},
        {"NaN counts as zero", {std::nanf(""), 1, 0}, 2, 2},
    };
    for (const Case& c : cases) {
        SceneNode root;
        root.MakeWorldRoot();
        // Each case builds on a fresh local root, so cells from one case never carry into the
        // next.
        ASSERT_EQ(ERROR_NONE, root.BuildOctree({-8, -8, -8}, {8, 8, 8}, c.divisions.x, c.divisions.y, c.divisions.z))
            << c.name;
        EXPECT_EQ(BOUNDING_BOX, root.GetBoundingVolume().Type()) << c.name;
        EXPECT_EQ(c.topCells, root.CellCount()) << c.name;
        EXPECT_EQ(c.allCells, CountCells(root)) << c.name;
    }
}

TEST_F(SceneGraphTest, BuildOctreeSplitsLowerHalvesFirst)
{
    ASSERT_EQ(ERROR_NONE, m_root.BuildOctree({0, 0, 0}, {8, 4, 2}, 1, 1, 1));
    const std::vector<SceneNode*> cells = ChildrenOf(m_root);
    ASSERT_EQ(8u, cells.size());
    // x is split first, then y, then z: the z halves of one y half are neighbours.
    const VECTOR3 expectedLo[8] = {{0, 0, 0}, {0, 0, 1}, {0, 2, 0}, {0, 2, 1}, {4, 0, 0}, {4, 0, 1}, {4, 2, 0}, {4, 2, 1}};
    for (int i = 0; i < 8; ++i) {
        // The box is 8 by 4 by 2, so each cell is 4 by 2 by 1; corners[0] is compared with the low
        // corner and corners[6] with the high one.
        const BOX& box = cells[static_cast<unsigned>(i)]->GetBoundingVolume().WorldBox();
        ExpectPoint(expectedLo[i], box.corners[0]);
        ExpectPoint(expectedLo[i] + VECTOR3{4, 2, 1}, box.corners[6]);
    }
}

TEST_F(SceneGraphTest, BuildOctreeRefusals)
{
    const int errorsBefore = 0;
    (void)errorsBefore;
    // Eight children per level over ten levels is 8^10, about 10^9 cells.
    EXPECT_EQ(ERROR_INVALID_ARGUMENT, m_root.BuildOctree({0, 0, 0}, {1, 1, 1}, 10, 10, 10)) << "about 10^9 cells";
    // 1e30 divisions on one axis is refused as well, and neither refusal changes the root.
    EXPECT_EQ(ERROR_INVALID_ARGUMENT, m_root.BuildOctree({0, 0, 0}, {1, 1, 1}, 1e30f, 0, 0));
    EXPECT_EQ(BOUNDING_SPHERE, m_root.GetBoundingVolume().Type()) << "nothing changed";
    EXPECT_EQ(0u, m_root.CellCount());

    // Two levels on each axis give 8 + 64 = 72 cells.
    ASSERT_EQ(ERROR_NONE, m_root.BuildOctree({0, 0, 0}, {1, 1, 1}, 2, 2, 2));
    EXPECT_EQ(72u, CountCells(m_root));
    ASSERT_EQ(ERROR_NONE, m_root.BuildOctree({0, 0, 0}, {1, 1, 1}, 1, 1, 1));
    EXPECT_EQ(8u, CountCells(m_root)) << "the old cells were released";

    SceneTestObject& a = Make();
    AddSphereObject(m_root, a, {0.5f, 0.5f, 0.5f}, 0.1f);
    // With an object directly under the root, rebuilding with no divisions fails, and the 8 cells
    // of the previous build remain.
    EXPECT_EQ(ERROR_FAILED, m_root.BuildOctree({0, 0, 0}, {1, 1, 1}, 0, 0, 0));
    EXPECT_EQ(8u, m_root.CellCount());
}

TEST_F(SceneGraphTest, NodesSinkOneCellPerUpdateAndClimbBackOut)
{
    // The top cells are 100 wide on each axis, and their children are 50 wide.
    ASSERT_EQ(ERROR_NONE, m_root.BuildOctree({-100, -100, -100}, {100, 100, 100}, 2, 2, 2));
    const std::vector<SceneNode*> cells = ChildrenOf(m_root);
    SceneNode* node = m_root.AddChild(NODE_OBJECT, nullptr);
    node->SetVisBoundingType(BOUNDING_POINT);
    node->SetLocalPosition({50, 50, 50});

    node->UpdateCell();
    // Each UpdateCell moves the point down at most one level, here only into the top cell that
    // spans 0..100 on every axis.
    EXPECT_EQ(cells[7], node->Parent()) << "the hi x, hi y, hi z cell";
    EXPECT_TRUE(node->IsMoved());
    node->UpdateCell();
    ASSERT_NE(cells[7], node->Parent());
    EXPECT_EQ(cells[7], node->Parent()->Parent());
    // 50 lies on the border between 0..50 and 50..100 on each axis, and the cell with low corner
    // (0, 0, 0) is chosen.
    ExpectPoint({0, 0, 0}, node->Parent()->GetBoundingVolume().WorldBox().corners[0], "the lower half wins a tie");
    node->UpdateCell();
    EXPECT_FALSE(node->IsMoved()) << "no deeper cell";
    ExpectPoint({50, 50, 50}, node->GetWorldPosition(), "moving between cells keeps the world position");

    node->SetLocalPosition({-50, -50, -50});
    // At (-50, -50, -50), neither the sub-cell nor cells[7] holds the point, so a single update
    // climbs straight to the root.
    node->UpdateCell();
    EXPECT_EQ(&m_root, node->Parent()) << "climbs to the first ancestor that holds it";
    node->UpdateCell();
    // The next update sinks it one level again, into the all-low top cell.
    EXPECT_EQ(cells[0], node->Parent());

    node->SetLocalPosition({500, 0, 0});
    // 500 on x lies outside the root's box of -100..100, so neither update finds a cell to enter.
    node->UpdateCell();
    node->UpdateCell();
    EXPECT_EQ(&m_root, node->Parent()) << "outside the octree it stays at the top";
    EXPECT_FALSE(node->IsMoved());
}

TEST_F(SceneGraphTest, VolumesWithoutExtentStayAtTheTop)
{
    ASSERT_EQ(ERROR_NONE, m_root.BuildOctree({-100, -100, -100}, {100, 100, 100}, 1, 1, 1));
    // Left at its default volume kind, the node has no extent to place in a cell.
    SceneNode* node = m_root.AddChild(NODE_OBJECT, nullptr);  // BOUNDING_ALWAYS
    node->SetLocalPosition({50, 50, 50});
    node->UpdateCell();
    EXPECT_EQ(&m_root, node->Parent());
    EXPECT_FALSE(node->IsMoved());
}

// --- Queries and drawing --------------------------------------------------------------------

// The box -10..10 in x and y, from z = 1 to z = 30000.
FRUSTUM ViewFrustum()
{
    return {{{0, 0, 1, -1}, {0, 0, -1, 30000}, {1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10}, {0, -1, 0, 10}}};
}

TEST_F(SceneGraphTest, FrustumQueryCullsMasksAndSkipsCameraHostGroups)
{
    SceneTestObject& seen = Make(0x1);
    SceneTestObject& behind = Make(0x1);
    SceneTestObject& farAway = Make(0x2);
    SceneTestObject& host = Make(0x1);
    SceneTestObject& carried = Make(0x1);
    AddSphereObject(m_root, seen, {0, 0, 50}, 1);
    AddSphereObject(m_root, behind, {0, 0, -50}, 1);
    AddSphereObject(m_root, farAway, {0, 0, 20000}, 1);  // beyond the root's own sphere
    AddSphereObject(m_root, host, {0, 0, 10}, 1);
    host.SetFlag(CAMERA_HOST, 1);
    seen.SetFlag(HAS_SHADOW, 1);

    LinkedList<Object*> found(new ContainerPool<Object*>("QueryResult"));
    // With no flag or type filter, seen, farAway and host are found; behind lies on the far side
    // of the near plane z = 1.
    EXPECT_EQ(3, m_root.GetObjectsInFrustum(&found, ViewFrustum(), 0, 0, FRUSTUM_INTERSECT))
        << "a camera host without children is returned; the root's own volume is not tested";
    found.Clear();
    // Only seen carries HAS_SHADOW.
    EXPECT_EQ(1, m_root.GetObjectsInFrustum(&found, ViewFrustum(), HAS_SHADOW, 0, FRUSTUM_INTERSECT));
    EXPECT_EQ(&seen, found.First()->item);
    found.Clear();
    // Type mask 0x2 matches farAway alone.
    EXPECT_EQ(1, m_root.GetObjectsInFrustum(&found, ViewFrustum(), 0, 0x2, FRUSTUM_INTERSECT));
    EXPECT_EQ(&farAway, found.First()->item);
    found.Clear();
    FRUSTUM beyondTheRootSphere = ViewFrustum();
    // Moving the near plane to z = 15000 leaves farAway, at 20000, as the only object inside.
    beyondTheRootSphere.planes[0] = {0, 0, 1, -15000};
    EXPECT_EQ(1, m_root.GetObjectsInFrustum(&found, beyondTheRootSphere, 0, 0, FRUSTUM_INTERSECT))
        << "the root's own sphere does not limit the query";
    found.Clear();

    // carried turns host into a group, and that group with everything in it is skipped, leaving
    // seen and farAway.
    AddSphereObject(*host.GetSceneNode(), carried, {0, 0, 5}, 1);
    EXPECT_EQ(2, m_root.GetObjectsInFrustum(&found, ViewFrustum(), 0, 0, FRUSTUM_INTERSECT))
        << "the host's group, children included, is skipped";
    found.Clear();
    // A sphere of radius 1e6 holds all five objects, host and carried included.
    EXPECT_EQ(5, m_root.GetObjectsInSphere(&found, 0, 0, {0, 0, 0}, 1e6f, FRUSTUM_INTERSECT))
        << "the sphere query never skips the host";
    found.Clear();
    // A radius-5 sphere at farAway's centre reaches nothing else.
    EXPECT_EQ(1, m_root.GetObjectsInSphere(&found, 0, 0, {0, 0, 20000}, 5, FRUSTUM_INTERSECT));
    EXPECT_EQ(&farAway, found.First()->item);
    found.Clear();
    // The list was emptied first, so no links remain in the pool when it is deleted.
    delete found.Pool();
}

TEST_F(SceneGraphTest, SphereQueryTestsTheChildrenOfAGroupLargerThanTheQuery)
{
    SceneTestObject& big = Make();
    SceneTestObject& near = Make();
    SceneTestObject& far = Make();
    AddSphereObject(m_root, big, {0, 0, 0}, 50);
    AddSphereObject(*big.GetSceneNode(), near, {2, 0, 0}, 1);
    AddSphereObject(*big.GetSceneNode(), far, {40, 0, 0}, 1);
    LinkedList<Object*> found(new ContainerPool<Object*>("QueryResult"));
    // The query sphere of radius 5 lies inside big's 50, so the group's members are tested one by
    // one.
    EXPECT_EQ(2, m_root.GetObjectsInSphere(&found, 0, 0, {0, 0, 0}, 5, FRUSTUM_INTERSECT));
    std::vector<Object*> objects;
    for (auto* link = found.First(); link != nullptr; link = link->next) objects.push_back(link->item);
    // far's sphere starts at 40 - 1 = 39 from the query centre, outside radius 5.
    EXPECT_EQ((std::vector<Object*>{&big, &near}), objects) << "the far child lies 39 away";
    found.Clear();
    delete found.Pool();
}

TEST_F(SceneGraphTest, DrawTraversalCullsByFrustumAndClipDistance)
{
    SceneTestObject& seen = Make();
    SceneTestObject& behind = Make();
    SceneTestObject& clipped = Make();
    SceneTestObject& host = Make();
    SceneTestObject& carried = Make();
    AddSphereObject(m_root, seen, {0, 0, 50}, 1);
    AddSphereObject(m_root, behind, {0, 0, -50}, 1);
    AddSphereObject(m_root, clipped, {0, 0, 60}, 1);
    // clipped lies about 60 away but may only be drawn within 30.
    clipped.GetSceneNode()->GetBoundingVolume().SetClipDistance(30);
    AddSphereObject(m_root, host, {0, 0, 10}, 1);
    AddSphereObject(*host.GetSceneNode(), carried, {0, 0, 5}, 1);
    host.SetFlag(CAMERA_HOST, 1);

    m_root.DrawTraversal(FRUSTUM_INTERSECT, ViewFrustum(), 1);
    EXPECT_EQ(1, seen.drawRequests);
    EXPECT_FLOAT_EQ(49.0f, seen.GetViewDistance());
    EXPECT_EQ(0, behind.drawRequests);
    EXPECT_EQ(0, clipped.drawRequests) << "farther than its clip distance";
    // host is a camera host with a child, so its group is skipped and neither host nor carried is
    // asked to draw.
    EXPECT_EQ(0, host.drawRequests);
    EXPECT_EQ(0, carried.drawRequests);
}

TEST_F(SceneGraphTest, AChildIsSkippedWhenItsParentIsFartherThanItsClipDistance)
{
    SceneTestObject& parent = Make();
    SceneTestObject& child = Make();
    AddSphereObject(m_root, parent, {0, 0, 100}, 1);
    // The group's sphere reaches 10 + sqrt(3) toward the child's box: the group is at near
    // distance 87.3, while the parent's own node is at 98.
    SceneNode* childNode = parent.GetSceneNode()->AddChild(NODE_OBJECT, &child);
    childNode->SetVisBoundingType(BOUNDING_BOX);
    childNode->SetLocalBOX(MakeBox({-1, -1, -1}, {1, 1, 1}));
    childNode->SetLocalPosition({0, 0, -10});
    // 99 lies beyond the group's near distance, so the child is drawn along with the parent.
    childNode->GetBoundingVolume().SetClipDistance(99);
    m_root.DrawTraversal(FRUSTUM_INTERSECT, ViewFrustum(), 1);
    EXPECT_EQ(1, parent.drawRequests);
    EXPECT_EQ(1, child.drawRequests);

    // Only the child's clip distance changes between the two traversals.
    childNode->GetBoundingVolume().SetClipDistance(50);
    m_root.DrawTraversal(FRUSTUM_INTERSECT, ViewFrustum(), 1);
    EXPECT_EQ(2, parent.drawRequests);
    EXPECT_EQ(1, child.drawRequests) << "the group's distance 87.3 is beyond 50";
}

class RecordingDrawer : public SceneDebugDrawer {
public:
    void Draw3DLine(const VECTOR3& /*from*/, const VECTOR3& /*to*/, const VECTOR4& colour) override
    {
        // Only pure red, green and blue lines are counted; lines of any other colour are ignored.
        if (colour.x == 1 && colour.y == 0 && colour.z == 0) ++red;
        if (colour.x == 0 && colour.y == 1 && colour.z == 0) ++green;
        if (colour.x == 0 && colour.y == 0 && colour.z == 1) ++blue;
    }
    // Labels are kept in call order for the exact comparison below.
    void DrawLabel(const VECTOR3& /*worldPosition*/, const char* text) override { labels.push_back(text); }

    int red = 0;
    int green = 0;
    int blue = 0;
    std::vector<std::string> labels;
};

TEST_F(SceneGraphTest, DrawSceneGraphOutlinesVisitedVolumesThroughTheInstalledDrawer)
{
    // One level of cells splits -100..100 into eight cells, each 100 wide.
    ASSERT_EQ(ERROR_NONE, m_root.BuildOctree({-100, -100, -100}, {100, 100, 100}, 1, 1, 1));
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    AddSphereObject(m_root, a, {0, 0, 50}, 1);
    // b's node is added below a's, so a becomes a group at (0, 0, 50) holding both objects.
    AddSphereObject(*a.GetSceneNode(), b, {0, 0, 1}, 1);
    RecordingDrawer drawer;
    SetSceneDebugDrawer(&drawer);
    m_root.DrawTraversal(FRUSTUM_INTERSECT, ViewFrustum(), 1);
    EXPECT_EQ(0, drawer.green) << "off unless the engine property is on";

    VekEngine::CreateInstance();
    // The engine instance exists only for this traversal; the script turns on draw_scenegraph, the
    // property that enables the outlines.
    ASSERT_EQ(ERROR_NONE, VekEngine::Instance()->ExecuteScript("draw_scenegraph = TRUE"));
    m_root.DrawTraversal(FRUSTUM_INTERSECT, ViewFrustum(), 1);
    VekEngine::DeleteInstance();
    // Cleared because drawer is a local that goes away with the test.
    SetSceneDebugDrawer(nullptr);

    // The frustum covers z from 1 upward only, so of the eight cells only the four on the high-z
    // side are outlined.
    EXPECT_EQ(12 * 5, drawer.green) << "the root and the four cells the frustum reaches";
    EXPECT_EQ(48, drawer.blue) << "the group";
    // Red totals 96 for two objects and blue 48 for one group, so each sphere outline takes 48
    // lines.
    EXPECT_EQ(96, drawer.red) << "both objects";
    EXPECT_EQ(std::vector<std::string>{"SC: 8"}, drawer.labels) << "the group sits directly in the root";
}

// --- Line tests -----------------------------------------------------------------------------

class LineTestGraph : public SceneGraphTest {
protected:
    SceneTestObject& Collidable(SceneTestObject& object, const VECTOR3& position, float volumeRadius,
                                float geometryRadius)
    {
        // The volume and the geometry get separate radii, so a line can enter the volume without
        // touching the geometry.
        AddSphereObject(m_root, object, position, volumeRadius);
        object.geometryRadius = geometryRadius;
        object.SetFlag(COLLIDABLE, 1);
        return object;
    }

    int Test(const VECTOR3& start, const VECTOR3& end, CollisionInfo* hit, Object* ignore = nullptr,
             unsigned long typeMask = 0)
    {
        CollisionTestInfo info;
        info.start = start;
        info.end = end;
        info.ignore1 = ignore;
        info.typeMask = typeMask;
        // Only ignore1 and typeMask are set beyond the segment; every other field keeps its
        // default.
        return m_root.TestLine(info, hit);
    }
};

TEST_F(LineTestGraph, NearestHitIgnoresAndMasks)
{
    SceneTestObject& first = Make(0x1);
    SceneTestObject& second = Make(0x2);
    SceneTestObject& third = Make(0x1);
    // Added out of distance order, third first, so the nearest hit cannot come from list order.
    Collidable(third, {0, 0, 30}, 1, 1);
    Collidable(first, {0, 0, 10}, 1, 1);
    Collidable(second, {0, 0, 20}, 1, 1);

    CollisionInfo hit;
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit));
    EXPECT_EQ(first.GetSceneNode(), hit.node);
    // first's geometry sphere of radius 1 at z = 10 is entered at z = 9, 9 from the start.
    ExpectPoint({0, 0, 9}, hit.point);
    EXPECT_FLOAT_EQ(9.0f, hit.distance);

    // Ignoring first leaves second, at 20, as the nearest.
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit, &first));
    EXPECT_EQ(second.GetSceneNode(), hit.node);
    // Bit 0x1 of the mask matches first; the 0x4 bit matches nothing here.
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit, nullptr, 0x1 | 0x4));
    EXPECT_EQ(first.GetSceneNode(), hit.node);
    // With first ignored and only type 0x1 let through, second (0x2) is masked out and third, at
    // 30, is hit.
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit, &first, 0x1));
    EXPECT_EQ(third.GetSceneNode(), hit.node);

    // An object that is no longer collidable is passed over as if it were absent.
    first.SetFlag(COLLIDABLE, 0);
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit));
    EXPECT_EQ(second.GetSceneNode(), hit.node);
    EXPECT_EQ(0, Test({0, 0, 0}, {0, 0, 5}, &hit)) << "the segment ends before every object";
    EXPECT_EQ(0, Test({5, 0, 0}, {5, 0, 100}, &hit)) << "passes beside";
}

TEST_F(LineTestGraph, ALaterCandidateWinsWithANearerExactHit)
{
    // big: volume entered at z = 20, geometry only at z = 29; small: volume and geometry at 24.
    SceneTestObject& big = Make();
    SceneTestObject& small = Make();
    Collidable(big, {0, 0, 30}, 10, 1);
    Collidable(small, {0, 0, 25}, 1, 1);
    CollisionInfo hit;
    // big's volume is entered first, at 20, but small's exact hit at 24 is nearer than big's at
    // 29.
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit));
    EXPECT_EQ(small.GetSceneNode(), hit.node);
    EXPECT_FLOAT_EQ(24.0f, hit.distance);
}

TEST_F(LineTestGraph, EqualDistancesKeepListOrder)
{
    SceneTestObject& a = Make();
    SceneTestObject& b = Make();
    Collidable(a, {0, 0, 10}, 1, 1);
    Collidable(b, {0, 0, 10}, 1, 1);
    CollisionInfo hit;
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit));
    // Both are hit at distance 9; a, added first, is kept.
    EXPECT_EQ(a.GetSceneNode(), hit.node);
}

TEST_F(LineTestGraph, ObjectsWithoutSolidVolumesAndPlainObjectsAreNeverHit)
{
    SceneTestObject& point = Make();
    Collidable(point, {0, 0, 10}, 1, 1);
    // A point volume is not hit, although the object is collidable and its geometry lies on the
    // line.
    point.GetSceneNode()->SetVisBoundingType(BOUNDING_POINT);
    Object& plain = MakePlain();
    // A plain Object that is collidable and lies on the line is still expected to give no hit.
    AddSphereObject(m_root, plain, {0, 0, 20}, 1);
    plain.SetFlag(COLLIDABLE, 1);
    CollisionInfo hit;
    EXPECT_EQ(0, Test({0, 0, 0}, {0, 0, 100}, &hit));
}

TEST_F(LineTestGraph, FindsObjectsThatSankIntoOctreeCells)
{
    ASSERT_EQ(ERROR_NONE, m_root.BuildOctree({-100, -100, -100}, {100, 100, 100}, 2, 2, 2));
    SceneTestObject& nearer = Make();
    SceneTestObject& farther = Make();
    Collidable(farther, {60, 10, 10}, 1, 1);
    Collidable(nearer, {-60, 10, 10}, 1, 1);
    // Each update sinks a node at most one level, so three updates are enough to reach the level
    // two below the root.
    for (int update = 0; update < 3; ++update) {
        nearer.GetSceneNode()->UpdateCell();
        farther.GetSceneNode()->UpdateCell();
    }
    ASSERT_EQ(NODE_CELL, nearer.GetSceneNode()->Parent()->Kind());
    ASSERT_NE(&m_root, nearer.GetSceneNode()->Parent()->Parent()) << "two levels down";

    CollisionInfo hit;
    // From x = -99, the line meets nearer's geometry first, at -60 - 1 = -61.
    ASSERT_EQ(1, Test({-99, 10, 10}, {99, 10, 10}, &hit));
    EXPECT_EQ(nearer.GetSceneNode(), hit.node);
    ExpectPoint({-61, 10, 10}, hit.point);
    // Reversed, the line starts at 99 and meets farther first, at 61.
    ASSERT_EQ(1, Test({99, 10, 10}, {-99, 10, 10}, &hit));
    EXPECT_EQ(farther.GetSceneNode(), hit.node);
    // y = 50 passes 40 from both centres, which lie at y = 10.
    EXPECT_EQ(0, Test({-99, 50, 10}, {99, 50, 10}, &hit));
}

TEST_F(LineTestGraph, HitsInsideGroupsReportTheDeepestNode)
{
    SceneTestObject& parent = Make();
    SceneTestObject& child = Make();
    Collidable(parent, {0, 0, 50}, 1, 1);
    AddSphereObject(*parent.GetSceneNode(), child, {0, 0, -30}, 1);  // at z = 20
    child.SetFlag(COLLIDABLE, 1);
    CollisionInfo hit;
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit));
    EXPECT_EQ(child.GetSceneNode(), hit.node);
    // child's geometry radius is the default 1, so the hit lands at 20 - 1 = 19.
    ExpectPoint({0, 0, 19}, hit.point);
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit, &child));
    // With child ignored, the hit reports the parent's own node inside the group, not the group
    // itself.
    EXPECT_EQ(parent.GetSceneNode()->ObjectNode(), hit.node);
    EXPECT_EQ(0, Test({0, 0, 0}, {0, 0, 100}, &hit, &parent)) << "ignoring the parent skips its whole group";
}

TEST_F(LineTestGraph, AnOwnerThatLeavesThePointUnwrittenGetsItsVolumesHit)
{
    // big: volume entered at z = 20, geometry at z = 29; trusting: volume entered at z = 24, and
    // its exact test hits without a point, after big's wrote 29.
    SceneTestObject& big = Make();
    SceneTestObject& trusting = Make();
    Collidable(big, {0, 0, 30}, 10, 1);
    Collidable(trusting, {0, 0, 26}, 2, 1);
    trusting.writesHitPoint = false;
    CollisionInfo hit;
    ASSERT_EQ(1, Test({0, 0, 0}, {0, 0, 100}, &hit));
    EXPECT_EQ(trusting.GetSceneNode(), hit.node);
    // The point and distance come from entering trusting's volume sphere, at 26 - 2 = 24, not from
    // big's earlier 29.
    ExpectPoint({0, 0, 24}, hit.point);
    EXPECT_FLOAT_EQ(24.0f, hit.distance);
}

} // namespace
