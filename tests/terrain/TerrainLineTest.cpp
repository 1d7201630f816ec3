// Line tests against the terrain's triangles, with answers worked out from the map.

#include "TerrainFixture.h"

#include "world/CollisionInfo.h"
#include "world/CollisionTestInfo.h"
#include "world/LineTests.h"
#include "world/SceneNode.h"

#include <random>

namespace {

constexpr float kTolerance = 1e-3f;

// Heights of value v are v x max_height / 255; with max_height 255 the height is the value.
class TerrainLineTest : public TerrainTest {
protected:
    // A flat terrain of height 100 over 100 x 100 with cells of 10, placed at origin.
    TerrainObject* FlatTerrain(const VECTOR3& origin = {0.0f, 0.0f, 0.0f})
    {
        WriteHeightmap("flat.bmp", 64, 64, [](std::uint32_t, std::uint32_t) { return 100; });
        return Placed("max_height = 255.0; GenerateFromHeightmap(\"flat.bmp\");", origin);
    }

    // Rising 16 per cell toward +x: vertex column i has the nearest pixel's value 16 i (the
    // negative radius takes the nearest pixel), exact up to column 7 of 8.
    TerrainObject* RampTerrain()
    {
        WriteHeightmap("ramp.bmp", 256, 256, [](std::uint32_t column, std::uint32_t) { return column / 2; });
        return Placed("tesselation = 8; max_height = 255.0; sample_radius = -1.0; GenerateFromHeightmap(\"ramp.bmp\");",
                      {0.0f, 0.0f, 0.0f});
    }

    TerrainObject* Placed(const std::string& script, const VECTOR3& origin)
    {
        char position[96];
        std::snprintf(position, sizeof position, "SetPosition(VECTOR(%g, %g, %g)); ", origin.x, origin.y, origin.z);
        TerrainObject* terrain = AddTerrain(position + script);
        EXPECT_EQ(lastResult, ERROR_NONE);
        return terrain;
    }

    static float RampHeight(float x) { return x * 16.0f / 12.5f * 255.0f * 0.003921569f; }
};

// The nearest hit of the segment among all the triangles of the terrain's grid, each tested
// with the engine's segment-triangle test (the terrain lies at the origin).
int NearestTriangleHit(const TerrainObject& terrain, const VECTOR3& start, const VECTOR3& end, VECTOR3* hit)
{
    const TerrainGrid& grid = terrain.Grid();
    VertexArray& vertices = *terrain.GetPrimitiveInfo()->vertexArray;
    auto corner = [&](int column, int row) {
        const float* p = vertices.GetPosition(static_cast<std::uint32_t>(row * (grid.cellsX + 1) + column));
        return VECTOR3{p[0], p[1], p[2]};
    };
    int found = 0;
    float nearest = 0.0f;
    for (int row = 0; row < grid.cellsZ; ++row) {
        for (int column = 0; column < grid.cellsX; ++column) {
            const VECTOR3 a = corner(column, row);
            const VECTOR3 b = corner(column + 1, row);
            const VECTOR3 d = corner(column, row + 1);
            const VECTOR3 g = corner(column + 1, row + 1);
            const VECTOR3 triangles[2][3] = {{d, g, b}, {d, b, a}};
            for (const auto& t : triangles) {
                VECTOR3 point;
                if (LineHitTriangle(t[0], t[1], t[2], start, end, &point) == 0) continue;
                const float distance = (point - start).LengthSquared();
                if (found != 0 && distance >= nearest) continue;
                found = 1;
                nearest = distance;
                *hit = point;
            }
        }
    }
    return found;
}

struct Segment {
    VECTOR3 start;
    VECTOR3 end;
};

// The terrain's line test agrees with the test of every triangle: the same answer and the
// same (nearest) point. Returns how many segments hit.
int ExpectSameAsEveryTriangle(TerrainObject& terrain, const std::vector<Segment>& segments)
{
    int hits = 0;
    for (const Segment& s : segments) {
        VECTOR3 expected;
        VECTOR3 hit;
        const int oracle = NearestTriangleHit(terrain, s.start, s.end, &expected);
        const int walked = terrain.TestLine(s.start, s.end, &hit);
        hits += oracle;
        EXPECT_EQ(walked, oracle) << "(" << s.start.x << ", " << s.start.y << ", " << s.start.z << ") to ("
                                  << s.end.x << ", " << s.end.y << ", " << s.end.z << ")";
        if (walked == 0 || oracle == 0) continue;
        EXPECT_NEAR(hit.x, expected.x, kTolerance);
        EXPECT_NEAR(hit.y, expected.y, kTolerance);
        EXPECT_NEAR(hit.z, expected.z, kTolerance);
    }
    return hits;
}

struct SegmentCase {
    const char* name;
    VECTOR3 start;
    VECTOR3 end;
    int hits;
    VECTOR3 point;
};

TEST_F(TerrainLineTest, FlatGroundAnswersFromAboveOnlyAndEverywhereOnIt)
{
    TerrainObject* terrain = FlatTerrain();
    const float h = 100.0f;
    const SegmentCase cases[] = {
        {"vertical from above", {35, 500, 62}, {35, -500, 62}, 1, {35, h, 62}},
        {"vertical from below", {35, -500, 62}, {35, 500, 62}, 0, {}},
        {"stops above the ground", {35, 500, 62}, {35, h + 1, 62}, 0, {}},
        {"on a vertex", {30, 200, 60}, {30, 0, 60}, 1, {30, h, 60}},
        {"starting outside, west", {-50, 200, 50}, {50, 0, 50}, 1, {0, h, 50}},
        {"starting outside, south-east", {150, 300, -50}, {50, -100, 50}, 1, {100, h, 0}},
        {"ending on the far corner", {90, 200, 90}, {100, 0, 100}, 1, {95, h, 95}},
        {"along the far edge", {100, 200, 0}, {100, 0, 100}, 1, {100, h, 50}},
        {"along the near edge", {0, 200, 100}, {0, 0, 0}, 1, {0, h, 50}},
        {"beside the terrain", {120, 200, 50}, {120, -200, 50}, 0, {}},
        {"over it", {-10, 150, -10}, {110, 150, 110}, 0, {}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        VECTOR3 hit{-1, -1, -1};
        ASSERT_EQ(terrain->TestLine(c.start, c.end, &hit), c.hits);
        if (c.hits == 0) continue;
        EXPECT_NEAR(hit.x, c.point.x, kTolerance);
        EXPECT_NEAR(hit.y, c.point.y, kTolerance);
        EXPECT_NEAR(hit.z, c.point.z, kTolerance);
    }
}

TEST_F(TerrainLineTest, SlopedGroundIsMetWhereTheSegmentCrossesTheSurface)
{
    TerrainObject* terrain = RampTerrain();
    ASSERT_NEAR(Position(*terrain, 3).y, 48.0f, kTolerance);
    // Vertical segments, inside cells on both sides of their diagonals.
    for (const VECTOR3& xz : {VECTOR3{13.0f, 0, 27.0f}, VECTOR3{24.0f, 0, 36.0f}, VECTOR3{61.0f, 0, 80.0f}}) {
        VECTOR3 hit;
        ASSERT_EQ(terrain->TestLine({xz.x, 300, xz.z}, {xz.x, -10, xz.z}, &hit), 1);
        EXPECT_NEAR(hit.y, RampHeight(xz.x), kTolerance);
    }
    // A long shallow segment along +x that walks across cells: y = 120 - x meets
    // y = 1.28 x at x = 120 / 2.28.
    VECTOR3 hit;
    ASSERT_EQ(terrain->TestLine({0, 120, 40}, {87, 33, 40}, &hit), 1);
    EXPECT_NEAR(hit.x, 120.0f / (1.0f + RampHeight(1.0f)), 1e-2f);
    EXPECT_NEAR(hit.y, RampHeight(hit.x), 1e-2f);
    // The same line walked backwards hits from below the surface's top side: nothing.
    EXPECT_EQ(terrain->TestLine({87, 33, 40}, {0, 120, 40}, &hit), 0);
    // A diagonal segment walking across rows and columns.
    ASSERT_EQ(terrain->TestLine({5, 120, 5}, {80, 0, 70}, &hit), 1);
    EXPECT_NEAR(hit.y, RampHeight(hit.x), 1e-2f);
}

TEST_F(TerrainLineTest, CellsFollowTheCellLengthOnNonSquareMaps)
{
    // 300 x 200 with tesselation 7: cells of 100/7 = 14.29, four rows cover z < 57.1 of
    // the 66.7 that the box spans. z = 15 lies in row 1, where the size-based formula put
    // row 0.
    WriteHeightmap("map.bmp", 300, 200, [](std::uint32_t, std::uint32_t) { return 60; });
    TerrainObject* terrain = Placed("tesselation = 7; max_height = 255.0; GenerateFromHeightmap(\"map.bmp\");", {});
    VECTOR3 hit;
    ASSERT_EQ(terrain->TestLine({20, 100, 15}, {20, 0, 15}, &hit), 1);
    EXPECT_NEAR(hit.y, 60.0f, kTolerance);
    // Between the grid's last row and the box's far side there is no ground.
    EXPECT_EQ(terrain->TestLine({20, 100, 60}, {20, 0, 60}, &hit), 0);
    // A segment entering there walks back onto the grid.
    ASSERT_EQ(terrain->TestLine({20, 100, 66}, {20, 0, 40}, &hit), 1);
    EXPECT_NEAR(hit.y, 60.0f, kTolerance);
}

TEST_F(TerrainLineTest, AThinPicturesSingleRowOfCellsIsHitAcrossItsWholeDepth)
{
    // 256 x 1: size along z is 100 / 256, but the one row of cells is 10 deep.
    WriteHeightmap("thin.bmp", 256, 1, [](std::uint32_t, std::uint32_t) { return 40; });
    TerrainObject* terrain = Placed("max_height = 255.0; GenerateFromHeightmap(\"thin.bmp\");", {});
    EXPECT_NEAR(terrain->GetSceneNode()->GetBoundingVolume().WorldBox().corners[6].z, 10.0f, kTolerance);
    VECTOR3 hit;
    ASSERT_EQ(terrain->TestLine({50, 100, 7}, {50, 0, 7}, &hit), 1);
    EXPECT_NEAR(hit.y, 40.0f, kTolerance);
}

// 96 x 40: four rows of cells cover z < 40 of the 41.7 the box spans. Segments entering the
// box in that strip still find the ground they cross.
TEST_F(TerrainLineTest, RandomSegmentsOnANonSquareMapFindTheNearestTriangleHit)
{
    WriteHeightmap("bumps.bmp", 96, 40, [](std::uint32_t column, std::uint32_t row) {
        return static_cast<std::uint8_t>((column * 37 + row * 91) % 200 + 20);
    });
    TerrainObject* terrain = Placed("max_height = 60.0; GenerateFromHeightmap(\"bumps.bmp\");", {});
    ASSERT_EQ(terrain->Grid().cellsZ, 4);
    std::mt19937 generator(19);
    std::uniform_real_distribution<float> x(-20.0f, 120.0f);
    std::uniform_real_distribution<float> z(-20.0f, 62.0f);
    std::uniform_real_distribution<float> high(0.0f, 150.0f);
    std::uniform_real_distribution<float> low(-50.0f, 60.0f);
    std::vector<Segment> segments;
    for (int i = 0; i < 2000; ++i) segments.push_back({{x(generator), high(generator), z(generator)},
                                                       {x(generator), low(generator), z(generator)}});
    EXPECT_GT(ExpectSameAsEveryTriangle(*terrain, segments), 500);
}

// Segments between points of a half-cell lattice run through grid vertices and along cell
// edges and diagonals.
TEST_F(TerrainLineTest, SegmentsThroughVerticesAndAlongEdgesFindTheNearestTriangleHit)
{
    TerrainObject* terrain = RampTerrain();
    const float half = 12.5f / 2.0f;
    const std::vector<Segment> picked = {
        {{0, 150, 25}, {100, 0, 25}},       // along a row edge
        {{100, 150, 25}, {0, 0, 25}},       // the same, backwards
        {{25, 150, 0}, {25, 0, 100}},       // along a column edge
        {{25, 150, 100}, {25, 0, 0}},
        {{0, 150, 0}, {100, 0, 100}},       // through every vertex of the main diagonal
        {{100, 150, 100}, {0, 0, 0}},
        {{0, 150, 100}, {100, 0, 0}},       // along the cells' own diagonals
        {{100, 150, 0}, {0, 0, 100}},
        {{-12.5f, 200, 37.5f}, {112.5f, 0, 37.5f}},  // from outside, along an edge
        {{25, 200, 25}, {75, 0, 25}},       // starting above a vertex
        {{0, 150, 0}, {100, 0, 0}},         // along the near border
        {{100, 150, 100}, {0, 0, 100}},     // along the far border
        {{0, 150, 12.5f}, {25, 0, 62.5f}},  // through a vertex every other cell
    };
    EXPECT_EQ(ExpectSameAsEveryTriangle(*terrain, picked), static_cast<int>(picked.size()));

    // Segments that meet the ground exactly at a grid vertex, from every side (all values exact).
    std::vector<Segment> throughVertices;
    for (std::uint32_t vertex = 0; vertex < 81; ++vertex) {
        const VECTOR3 v = Position(*terrain, vertex);
        for (const float dx : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
            for (const float dz : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
                const VECTOR3 step{dx * half, 40.0f, dz * half};
                throughVertices.push_back({v + step, v - step});
            }
        }
    }
    EXPECT_GT(ExpectSameAsEveryTriangle(*terrain, throughVertices), 1500);

    std::mt19937 generator(7);
    std::uniform_int_distribution<int> lattice(-2, 18);
    std::uniform_real_distribution<float> high(0.0f, 250.0f);
    std::uniform_real_distribution<float> low(-50.0f, 150.0f);
    std::vector<Segment> segments;
    for (int i = 0; i < 2000; ++i) {
        const VECTOR3 start{lattice(generator) * half, high(generator), lattice(generator) * half};
        segments.push_back({start, {lattice(generator) * half, low(generator), lattice(generator) * half}});
    }
    EXPECT_GT(ExpectSameAsEveryTriangle(*terrain, segments), 500);
}

TEST_F(TerrainLineTest, ATerrainAwayFromTheOriginAnswersInWorldCoordinates)
{
    const VECTOR3 origin{1000.0f, -20.0f, -500.0f};
    TerrainObject* terrain = FlatTerrain(origin);
    const BOX& box = terrain->GetSceneNode()->GetBoundingVolume().WorldBox();
    EXPECT_NEAR(box.corners[0].x, 1000.0f, kTolerance);
    EXPECT_NEAR(box.corners[6].x, 1100.0f, kTolerance);
    EXPECT_NEAR(box.corners[6].y, 80.0f, kTolerance);
    EXPECT_NEAR(box.corners[6].z, -400.0f, kTolerance);
    VECTOR3 hit;
    ASSERT_EQ(terrain->TestLine({1040, 300, -470}, {1040, -300, -470}, &hit), 1);
    EXPECT_NEAR(hit.x, 1040.0f, kTolerance);
    EXPECT_NEAR(hit.y, 80.0f, kTolerance);
    EXPECT_NEAR(hit.z, -470.0f, kTolerance);
    EXPECT_EQ(terrain->TestLine({40, 300, 30}, {40, -300, 30}, &hit), 0);

    // The world's line test finds it too, restricted to terrain.
    CollisionTestInfo info;
    info.start = {1050, 300, -450};
    info.end = {1050, -300, -450};
    info.typeMask = TerrainObject::GetBitCode();
    CollisionInfo found;
    ASSERT_EQ(world->TestLine(info, &found), 1);
    EXPECT_NEAR(found.point.y, 80.0f, kTolerance);
}

// A child object puts the terrain under a group, whose sphere must enclose the terrain's box.
TEST_F(TerrainLineTest, ATerrainWithAChildObjectIsStillHitAndSeen)
{
    TerrainObject* terrain = FlatTerrain();
    ASSERT_EQ(Run(terrain, "AddChildObject(Object);"), ERROR_NONE);
    SceneNode* group = terrain->GetSceneNode();
    ASSERT_EQ(group->Kind(), NODE_GROUP);

    CollisionTestInfo info;
    info.start = {50, 300, 50};
    info.end = {50, -300, 50};
    info.typeMask = TerrainObject::GetBitCode();
    CollisionInfo found;
    ASSERT_EQ(world->TestLine(info, &found), 1);
    EXPECT_NEAR(found.point.y, 100.0f, kTolerance);

    // A view of the middle of the terrain only, its corners outside.
    const FRUSTUM middle{{{0, 0, 1, -40}, {0, 0, -1, 60}, {1, 0, 0, -40}, {-1, 0, 0, 60}, {0, 1, 0, 1000},
                          {0, -1, 0, 1000}}};
    ContainerPool<Object*> pool("TerrainSeen");
    LinkedList<Object*> seen(&pool);
    EXPECT_EQ(world->Root().GetObjectsInFrustum(&seen, middle, 0, TerrainObject::GetBitCode(), FRUSTUM_INTERSECT), 1);
}

TEST_F(TerrainLineTest, NothingIsHitBeforeTheFirstBuild)
{
    TerrainObject* terrain = AddTerrain();
    VECTOR3 hit;
    EXPECT_EQ(terrain->TestLine({0, 100, 0}, {0, -100, 0}, &hit), 0);
}

} // namespace
