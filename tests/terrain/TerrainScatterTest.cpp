// Scattering objects by density pictures, over the terrain and over the world.

#include "TerrainFixture.h"

#include "world/SceneNode.h"

#include <algorithm>

namespace {

// Adds a plain object at the position in host variable 0.
const char* kPlacement = "Engine(){ GetComponent(WORLD){ AddObject(Object){ SetPosition(ARG(0)); } } }";

// Every test starts from the same state: place.vek, an all-255 and an all-0 8 x 8 picture, and a
// terrain built from a flat 32 x 16 heightmap positioned at (200, 5, 300). The log is then
// emptied, so Errors() holds only what the test itself causes.
class TerrainScatterTest : public TerrainTest {
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        WriteText("place.vek", kPlacement);
        WriteHeightmap("white.bmp", 8, 8, [](std::uint32_t, std::uint32_t) { return 255; });
        WriteHeightmap("black.bmp", 8, 8, [](std::uint32_t, std::uint32_t) { return 0; });
        WriteHeightmap("map.bmp", 32, 16, [](std::uint32_t, std::uint32_t) { return 10; });
        terrain = AddTerrain("SetPosition(VECTOR(200.0, 5.0, 300.0)); GenerateFromHeightmap(\"map.bmp\");");
        // A fatal failure here ends SetUp, and Google Test then skips the test body, so no test
        // runs with a null terrain.
        ASSERT_EQ(lastResult, ERROR_NONE);
        TerrainLog().clear();
    }

    // Lists the world position of every live object of the type named Object, following the pool's
    // linked list from FirstLive. With none live, it returns an empty vector.
    std::vector<VECTOR3> PlacedPositions()
    {
        std::vector<VECTOR3> positions;
        const int type = world->Repository().GetObjectTypeFromName("Object");
        Object* first = world->Repository().FirstLive(type);
        for (Container<Object*>* entry = first != nullptr ? first->PoolEntry() : nullptr; entry != nullptr;
             entry = LinkedList<Object*>::Next(entry))
            positions.push_back(entry->item->GetSceneNode()->GetWorldPosition());
        return positions;
    }

    TerrainObject* terrain = nullptr;
};

TEST_F(TerrainScatterTest, WhitePicturesPlaceOneObjectPerCellAndBlackOnesNone)
{
    EXPECT_EQ(Run(terrain, "AddObjects(\"place.vek\", \"black.bmp\", 4);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 0u);
    EXPECT_EQ(Run(terrain, "AddObjects(\"place.vek\", \"white.bmp\", 4);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 16u);
    EXPECT_TRUE(Errors().empty());
    // Each grid corner of the 25 x 12.5 cells has exactly one object within half a cell of
    // it, at height 0.
    std::vector<int> perCell(16, 0);
    for (const VECTOR3& p : PlacedPositions()) {
        EXPECT_EQ(p.y, 0.0f);
        // Shifts by the terrain origin plus half a cell, so each cell of the 4 x 4 grid starts at
        // a multiple of the cell size. For example, an object at (225, 312.5) gives x 37.5 and z
        // 18.75.
        const float x = p.x - 200.0f + 12.5f;
        const float z = p.z - 300.0f + 6.25f;
        ASSERT_TRUE(x >= 0.0f && x <= 100.0f && z >= 0.0f && z <= 50.0f) << x << " " << z;
        // Buckets by cell, x major. The min keeps a value of exactly 100 or 50, four cells out, in
        // the last cell. The example above lands in cell 1 * 4 + 1 = 5.
        ++perCell[std::min(3, static_cast<int>(x / 25.0f)) * 4 + std::min(3, static_cast<int>(z / 12.5f))];
    }
    EXPECT_EQ(perCell, std::vector<int>(16, 1));
}

TEST_F(TerrainScatterTest, GridCountsOutsideOneTo1024AreInvalid)
{
    for (const char* count : {"0", "-2", "1025"}) {
        // Cleared for each count so Errors() holds only that count's message.
        TerrainLog().clear();
        EXPECT_EQ(Run(terrain, std::string("AddObjects(\"place.vek\", \"white.bmp\", ") + count + ");"),
                  ERROR_INVALID_ARGUMENT);
        const std::string expected =
            std::string("*** ERROR: invalid argument AddObjects: grid count ") + count + " is not within 1 to 1024\n";
        EXPECT_EQ(Errors(), std::vector<std::string>{expected});
    }
    EXPECT_EQ(Run(terrain, "AddObjects(\"place.vek\", \"white.bmp\", 1);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 1u);
}

TEST_F(TerrainScatterTest, AnUnreadablePictureScattersNothing)
{
    // A picture that cannot be read is logged once but still returns ERROR_NONE, and no object is
    // placed.
    EXPECT_EQ(Run(terrain, "AddObjects(\"place.vek\", \"missing.bmp\", 4);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 0u);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(TerrainScatterTest, APlacementScriptCannotScatterAgain)
{
    WriteText("nested.vek", "Engine(){ GetComponent(WORLD){ AddObject(Object){ SetPosition(ARG(0)); }"
                            " GetObject(TerrainObject, 0){ AddObjects(\"place.vek\", \"white.bmp\", 2); } } }");
    // The 2 x 2 grid runs nested.vek four times. Each run adds its object, and each nested scatter
    // is refused and logged, giving four objects and four errors.
    EXPECT_EQ(Run(terrain, "AddObjects(\"nested.vek\", \"white.bmp\", 2);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 4u);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 4u);
    // Compared exactly, including the spacing after ERROR:.
    EXPECT_EQ(errors[0], "*** ERROR:  AddObjects: a placement script cannot scatter objects itself\n");
    // Once the scatter is over, scattering works again.
    EXPECT_EQ(Run(terrain, "AddObjects(\"place.vek\", \"white.bmp\", 2);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 8u);
}

TEST_F(TerrainScatterTest, TheWorldScattersOverARectangleAtTheGivenHeight)
{
    EXPECT_EQ(OnWorld("AddObjects(\"place.vek\", \"black.bmp\", 4, VECTOR(0, 0, 0), VECTOR(40, 7, 40));"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 0u);
    // The first vector is the rectangle's centre and the second its size, whose y is the placing
    // height. A 40 x 80 rectangle about (10, -10) starts at (-10, -50) and steps 10 and 20. Names
    // also work without quotes.
    EXPECT_EQ(OnWorld("AddObjects(place.vek, white.bmp, 4, VECTOR(10, 0, -10), VECTOR(40, 7, 80));"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 16u);
    for (const VECTOR3& p : PlacedPositions()) {
        EXPECT_EQ(p.y, 7.0f);
        // Within half a cell of the grid corners from (-10, -50) in steps of (10, 20).
        EXPECT_TRUE(p.x >= -15.0f && p.x <= 25.0f && p.z >= -60.0f && p.z <= 20.0f) << p.x << " " << p.z;
    }
    // A count of 2000 is above the limit of 1024 here too.
    EXPECT_EQ(OnWorld("AddObjects(\"place.vek\", \"white.bmp\", 2000, VECTOR(0, 0, 0), VECTOR(40, 7, 40));"),
              ERROR_INVALID_ARGUMENT);
}

TEST_F(TerrainScatterTest, HalfGreyPicturesFollowTheRandomGenerator)
{
    WriteHeightmap("grey.bmp", 8, 8, [](std::uint32_t, std::uint32_t) { return 128; });
    // The count the generator's draws give, one density draw per cell and two more per hit.
    Random::Reset();
    unsigned expected = 0;
    for (int cell = 0; cell < 64; ++cell) {
        // Mirrors the scatter's test for each cell, the scaled draw against the scaled grey level.
        // Drawing the two extra values keeps later cells aligned with the scatter's own sequence.
        if (static_cast<float>(Random::Next()) * 3.0518509e-05f < 128.0f * 0.003921569f) {
            ++expected;
            Random::Next();
            Random::Next();
        }
    }
    // Reset again so the scatter starts from the same first draw as the loop above.
    Random::Reset();
    EXPECT_EQ(Run(terrain, "AddObjects(\"place.vek\", \"grey.bmp\", 8);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), expected);
    // With about half of the 64 cells expected, these loose bounds show that the grey level took
    // effect.
    EXPECT_GT(expected, 10u);
    EXPECT_LT(expected, 54u);
}

// The largest draw, 32767, scales to 1.0 as white does: white still places.
TEST_F(TerrainScatterTest, WhitePlacesEvenOnTheLargestDraw)
{
    Random::Reset();
    // Counts the draws that come before the first 32767.
    int draws = 0;
    while (Random::Next() != 32767) ++draws;
    Random::Reset();
    // Replays them, so the scatter's first draw, the one for its only cell, is 32767.
    for (int i = 0; i < draws; ++i) Random::Next();
    EXPECT_EQ(Run(terrain, "AddObjects(\"place.vek\", \"white.bmp\", 1);"), ERROR_NONE);
    EXPECT_EQ(LiveObjects(), 1u);
}

} // namespace
