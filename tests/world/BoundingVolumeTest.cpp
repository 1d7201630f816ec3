/*
 * VolumeTest builds each case as a fresh child of a world root. The child has a local box of -1..1
 * on each axis, plus the given bounding type, radius and position. The test then queries the
 * child's BoundingVolume. The queries are a fixed box-shaped frustum, a sphere of radius 5 at the
 * origin, a cell box and a line along x. The cases pin down how each type answers and where
 * boundaries fall: touching from outside is outside, and points on a surface are inside. Two
 * further tests check that a local transform updates the world box, and count the segments
 * DrawVolumeOutline sends to a recording drawer.
 */
#include "world/BoundingVolume.h"
#include "world/SceneDebugDraw.h"
#include "world/SceneNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The box -10..10 in x and y, from z = 1 (the near plane) to z = 100.
FRUSTUM BoxFrustum()
{
    // A point is inside a plane when a x + b y + c z + d >= 0: the first plane gives z - 1 >= 0,
    // which is z >= 1.
    return {{{0, 0, 1, -1}, {0, 0, -1, 100}, {1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10}, {0, -1, 0, 10}}};
}

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override { m_root.MakeWorldRoot(); }

    // Each call adds a new child to m_root, so no two cases share a node. Box cases span position
    // ±1 on each axis.
    BoundingVolume& Volume(BOUNDING_TYPE type, const VECTOR3& position, float radius = 0.0f)
    {
        SceneNode* node = m_root.AddChild(NODE_OBJECT, nullptr);
        node->SetVisBoundingType(type);
        node->SetRadius(radius);
        node->SetLocalBOX(MakeBox({-1, -1, -1}, {1, 1, 1}));
        node->SetLocalPosition(position);
        return node->GetBoundingVolume();
    }

    SceneNode m_root;
};

TEST_F(VolumeTest, FrustumTestsByType)
{
    struct Case {
        const char* name;
        BOUNDING_TYPE type;
        VECTOR3 position;
        float radius;
        FRUSTUM_TEST expected;
    };
    // Sphere at z 0.5 with radius 1 reaches z 1.5, so it crosses the near plane. At z 0 it only
    // touches z = 1, which counts as outside. The box at x 10 spans 9..11 across x = 10; at x 15
    // it spans 14..16. The merged box at z 100 spans 99..101.
    const Case cases[] = {
        {"always", BOUNDING_ALWAYS, {0, 0, -500}, 0, FRUSTUM_INSIDE},
        {"never", BOUNDING_NEVER, {0, 0, 50}, 0, FRUSTUM_OUTSIDE},
        {"sphere well inside", BOUNDING_SPHERE, {0, 0, 50}, 1, FRUSTUM_INSIDE},
        {"sphere across the near plane", BOUNDING_SPHERE, {0, 0, 0.5f}, 1, FRUSTUM_INTERSECT},
        {"sphere just touching from behind", BOUNDING_SPHERE, {0, 0, 0}, 1, FRUSTUM_OUTSIDE},
        {"sphere behind", BOUNDING_SPHERE, {0, 0, -5}, 1, FRUSTUM_OUTSIDE},
        {"box inside", BOUNDING_BOX, {0, 0, 50}, 0, FRUSTUM_INSIDE},
        {"box across a side", BOUNDING_BOX, {10, 0, 50}, 0, FRUSTUM_INTERSECT},
        {"box beside", BOUNDING_BOX, {15, 0, 50}, 0, FRUSTUM_OUTSIDE},
        {"merged box across the far plane", BOUNDING_MERGED_BOX, {0, 0, 100}, 0, FRUSTUM_INTERSECT},
        {"point inside", BOUNDING_POINT, {0, 0, 50}, 0, FRUSTUM_INSIDE},
        {"point on the near plane", BOUNDING_POINT, {0, 0, 1}, 0, FRUSTUM_INSIDE},
        {"point behind", BOUNDING_POINT, {0, 0, 0.5f}, 0, FRUSTUM_OUTSIDE},
    };
    const FRUSTUM frustum = BoxFrustum();
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Volume(c.type, c.position, c.radius).TestFrustum(frustum)) << c.name;
    }
}

TEST_F(VolumeTest, SphereFartherThanItsClipDistanceIsOutside)
{
    BoundingVolume& volume = Volume(BOUNDING_SPHERE, {0, 0, 50}, 1);
    // The sphere lies about 50 away in this frustum, so a clip distance of 20 cuts it and 60 keeps
    // it.
    volume.SetClipDistance(20);
    EXPECT_EQ(FRUSTUM_OUTSIDE, volume.TestFrustum(BoxFrustum()));
    volume.SetClipDistance(60);
    EXPECT_EQ(FRUSTUM_INSIDE, volume.TestFrustum(BoxFrustum()));
}

TEST_F(VolumeTest, SphereTestsByType)
{
    struct Case {
        const char* name;
        BOUNDING_TYPE type;
        VECTOR3 position;
        float radius;
        FRUSTUM_TEST expected;
    };
    // Traces against the radius 5 query: the sphere at 1 with radius 1 reaches 2; the sphere at 5
    // with radius 2 spans 3..7; at 8 its nearest point is 6. The box at 1 has its farthest corner
    // √6 ≈ 2.45 away. The box at 4 has corner (5,1,1) at √27 ≈ 5.2. Box and merged-box volumes are
    // pinned to intersect regardless of distance.
    const Case cases[] = {
        {"always", BOUNDING_ALWAYS, {900, 0, 0}, 0, FRUSTUM_INSIDE},
        {"never", BOUNDING_NEVER, {0, 0, 0}, 0, FRUSTUM_OUTSIDE},
        {"sphere inside", BOUNDING_SPHERE, {1, 0, 0}, 1, FRUSTUM_INSIDE},
        {"sphere overlapping", BOUNDING_SPHERE, {5, 0, 0}, 2, FRUSTUM_INTERSECT},
        {"sphere apart", BOUNDING_SPHERE, {8, 0, 0}, 2, FRUSTUM_OUTSIDE},
        {"sphere larger than the query around it", BOUNDING_SPHERE, {1, 0, 0}, 20, FRUSTUM_INTERSECT},
        {"box inside", BOUNDING_BOX, {1, 0, 0}, 0, FRUSTUM_INSIDE},
        {"box poking out", BOUNDING_BOX, {4, 0, 0}, 0, FRUSTUM_INTERSECT},
        {"box far away still intersects", BOUNDING_BOX, {400, 0, 0}, 0, FRUSTUM_INTERSECT},
        {"merged box always intersects", BOUNDING_MERGED_BOX, {0, 0, 0}, 0, FRUSTUM_INTERSECT},
        {"point on the surface", BOUNDING_POINT, {5, 0, 0}, 0, FRUSTUM_INSIDE},
        {"point beyond", BOUNDING_POINT, {5.1f, 0, 0}, 0, FRUSTUM_OUTSIDE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Volume(c.type, c.position, c.radius).TestSphere({0, 0, 0}, 5)) << c.name;
    }
}

TEST_F(VolumeTest, LiesInsideBoxAndNearPlaneDistance)
{
    const BOX cell = MakeBox({0, 0, 0}, {10, 10, 10});
    EXPECT_FALSE(Volume(BOUNDING_ALWAYS, {5, 5, 5}).LiesInsideBox(cell));
    EXPECT_FALSE(Volume(BOUNDING_NEVER, {5, 5, 5}).LiesInsideBox(cell));
    // Radius 5 about (5,5,5) touches each face of the 0..10 cell exactly, and touching counts as
    // inside.
    EXPECT_TRUE(Volume(BOUNDING_SPHERE, {5, 5, 5}, 5).LiesInsideBox(cell)) << "touching all faces";
    EXPECT_FALSE(Volume(BOUNDING_SPHERE, {5, 5, 5}, 5.5f).LiesInsideBox(cell));
    EXPECT_TRUE(Volume(BOUNDING_BOX, {1, 1, 1}).LiesInsideBox(cell));
    // The merged box spans x -0.5..1.5, so it pokes out of the cell. The point (10,10,10) sits on
    // the cell's corner and counts as inside.
    EXPECT_FALSE(Volume(BOUNDING_MERGED_BOX, {0.5f, 5, 5}).LiesInsideBox(cell));
    EXPECT_TRUE(Volume(BOUNDING_POINT, {10, 10, 10}).LiesInsideBox(cell));

    const FRUSTUM frustum = BoxFrustum();
    EXPECT_FLOAT_EQ(0.0f, Volume(BOUNDING_ALWAYS, {0, 0, 50}).NearPlaneDistance(frustum));
    // The centre lies 49 beyond the near plane z = 1. The radius 2 sphere is 2 nearer, giving 47.
    // The box's near face at z 49 gives 48, and the point gives 49.
    EXPECT_FLOAT_EQ(47.0f, Volume(BOUNDING_SPHERE, {0, 0, 50}, 2).NearPlaneDistance(frustum));
    EXPECT_FLOAT_EQ(48.0f, Volume(BOUNDING_BOX, {0, 0, 50}).NearPlaneDistance(frustum));
    EXPECT_FLOAT_EQ(49.0f, Volume(BOUNDING_POINT, {0, 0, 50}).NearPlaneDistance(frustum));
}

TEST_F(VolumeTest, LineHitByType)
{
    // The line runs from x -10 toward +10, and the hit reported is where it first enters each
    // volume. The sphere of radius 2 is entered at -2, the box spanning 2..4 at 2, and the merged
    // box spanning -4..-2 at -4.
    const VECTOR3 start{-10, 0, 0};
    const VECTOR3 end{10, 0, 0};
    VECTOR3 point;
    EXPECT_EQ(0, Volume(BOUNDING_ALWAYS, {0, 0, 0}).LineHit(start, end, &point));
    EXPECT_EQ(0, Volume(BOUNDING_NEVER, {0, 0, 0}).LineHit(start, end, &point));
    EXPECT_EQ(0, Volume(BOUNDING_POINT, {0, 0, 0}).LineHit(start, end, &point));
    ASSERT_EQ(1, Volume(BOUNDING_SPHERE, {0, 0, 0}, 2).LineHit(start, end, &point));
    EXPECT_FLOAT_EQ(-2.0f, point.x);
    ASSERT_EQ(1, Volume(BOUNDING_BOX, {3, 0, 0}).LineHit(start, end, &point));
    EXPECT_FLOAT_EQ(2.0f, point.x);
    ASSERT_EQ(1, Volume(BOUNDING_MERGED_BOX, {-3, 0, 0}).LineHit(start, end, &point));
    EXPECT_FLOAT_EQ(-4.0f, point.x);
}

TEST_F(VolumeTest, SetLocalTransformRefreshesTheWorldBox)
{
    SceneNode* node = m_root.AddChild(NODE_OBJECT, nullptr);
    node->SetVisBoundingType(BOUNDING_MERGED_BOX);
    node->SetLocalBOX(MakeBox({0, 0, 0}, {4, 1, 1}));
    EXPECT_FLOAT_EQ(4.0f, node->GetBoundingVolume().WorldBox().corners[6].x);
    // Corner 6 is (4,1,1) here, and the turn takes it to (1,1,-4).
    MATRIX44 quarterTurn = MATRIX44_IDENTITY;  // (x, y, z) -> (z, y, -x)
    quarterTurn.m[0][0] = 0;
    quarterTurn.m[0][2] = -1;
    quarterTurn.m[2][0] = 1;
    quarterTurn.m[2][2] = 0;
    node->SetLocalTransform(quarterTurn);
    const BOX& box = node->GetBoundingVolume().WorldBox();
    EXPECT_FLOAT_EQ(1.0f, box.corners[6].x);
    EXPECT_FLOAT_EQ(-4.0f, box.corners[6].z);
}

class RecordingDrawer : public SceneDebugDrawer {
public:
    // Only segment lengths are kept; colours and labels are ignored.
    void Draw3DLine(const VECTOR3& from, const VECTOR3& to, const VECTOR4& /*colour*/) override
    {
        lengths.push_back((to - from).Length());
    }
    void DrawLabel(const VECTOR3& /*worldPosition*/, const char* /*text*/) override {}
    std::vector<float> lengths;
};

TEST_F(VolumeTest, DebugOutlinesDrawCirclesAndBoxEdges)
{
    RecordingDrawer drawer;
    DrawVolumeOutline(drawer, Volume(BOUNDING_SPHERE, {1, 2, 3}, 2), DEBUG_COLOUR_OBJECT);
    ASSERT_EQ(48u, drawer.lengths.size()) << "three circles of 16 segments";
    // With radius 2 each segment is about 0.78036 long.
    for (float length : drawer.lengths) EXPECT_NEAR(2 * 2 * 0.19509f, length, 1e-4f);  // 2 r sin(pi / 16)

    drawer.lengths.clear();
    DrawVolumeOutline(drawer, Volume(BOUNDING_BOX, {0, 0, 0}), DEBUG_COLOUR_CELL);
    ASSERT_EQ(12u, drawer.lengths.size());
    // Every edge of the -1..1 box is 2 long.
    for (float length : drawer.lengths) EXPECT_FLOAT_EQ(2.0f, length);

    drawer.lengths.clear();
    DrawVolumeOutline(drawer, Volume(BOUNDING_POINT, {0, 0, 0}), DEBUG_COLOUR_OTHER);
    // A point volume draws no lines.
    EXPECT_TRUE(drawer.lengths.empty());
}

} // namespace
