// The water grid: shapes and counts, texture layers, the refusals of Generate, the box about
// the node's origin, rebuilding, drawing, pooling and line tests.

#include "TerrainFixture.h"

#include "render/Material.h"
#include "render/Renderer.h"
#include "terrain/WaterObject.h"
#include "world/CollisionTestInfo.h"
#include "world/NullRenderBackend.h"
#include "world/SceneNode.h"

namespace {

// Allows WaterObject in the world before each test, then empties the log so setup messages don't
// reach Errors().
class WaterTest : public TerrainTest {
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        ASSERT_EQ(OnWorld("AllowObjectType(WaterObject);"), ERROR_NONE);
        TerrainLog().clear();
    }

    // Adds a WaterObject and, only when a script is given, runs it and stores its result in
    // lastResult. With no script, lastResult keeps its earlier value.
    WaterObject* AddWater(const std::string& script = "")
    {
        const int type = world->Repository().GetObjectTypeFromName("WaterObject");
        auto* water = static_cast<WaterObject*>(world->AddObject(type, nullptr));
        if (water != nullptr && !script.empty()) lastResult = Run(water, script);
        return water;
    }

    // Reads vertex k from the built mesh. It dereferences GetPrimitiveInfo(), so it needs a
    // successful Generate first.
    static VECTOR3 Vertex(const WaterObject& water, std::uint32_t k)
    {
        const float* p = water.GetPrimitiveInfo()->vertexArray->GetPosition(k);
        return {p[0], p[1], p[2]};
    }

    static std::pair<float, float> TexCoord(const WaterObject& water, std::uint32_t k, int layer)
    {
        const float* uv = water.GetPrimitiveInfo()->vertexArray->GetTexCoord(k, layer);
        return {uv[0], uv[1]};
    }
};

struct WaterShape {
    const char* script;
    int cellsX;
    int cellsZ;
    VECTOR3 lastVertex;
    VECTOR3 boxFar;  // the box's far corner about the node's origin
};

// Defaults are 100 x 100 at tesselation 10. The longer side is split into tesselation cells, so 30
// x 20 at 3 gives cells of 10 and a 3 x 2 grid. The box is 10 high in every shape.
const WaterShape kShapes[] = {
    {"", 10, 10, {100, 0, 100}, {100, 10, 100}},
    // The shorter side is cut down to whole cells: the grid covers 200 x 40 of 200 x 50.
    {"width = 200; height = 50;", 10, 2, {200, 0, 40}, {200, 10, 50}},
    {"width = 50; height = 200;", 2, 10, {40, 0, 200}, {50, 10, 200}},
    {"width = 30; height = 20; tesselation = 3;", 3, 2, {30, 0, 20}, {30, 10, 20}},
    {"width = 7; height = 7; tesselation = 1;", 1, 1, {7, 0, 7}, {7, 10, 7}},
};

TEST_F(WaterTest, GridsCountVerticesIndicesAndPrimitivesAsTheTerrainDoes)
{
    for (const WaterShape& shape : kShapes) {
        SCOPED_TRACE(shape.script);
        WaterObject* water = AddWater(std::string(shape.script) + " Generate();");
        ASSERT_NE(water, nullptr);
        ASSERT_EQ(lastResult, ERROR_NONE);
        EXPECT_EQ(water->CellsX(), shape.cellsX);
        EXPECT_EQ(water->CellsZ(), shape.cellsZ);
        const PrimitiveInfo* info = water->GetPrimitiveInfo();
        const auto vertices = static_cast<std::uint32_t>((shape.cellsX + 1) * (shape.cellsZ + 1));
        // For 10 x 10 this gives 121 vertices and 12 * 10 * 2 - 2 = 238 indices. A triangle strip
        // draws indices - 2, so 236 triangles.
        const auto indices = static_cast<std::uint32_t>((shape.cellsX + 2) * shape.cellsZ * 2 - 2);
        EXPECT_EQ(info->vertexArray->Count(), vertices);
        EXPECT_EQ(info->indexCount, indices);
        EXPECT_EQ(info->primitiveCount, indices - 2);
        EXPECT_EQ(info->primitiveType, PRIMITIVE_TRIANGLESTRIP);
        EXPECT_TRUE(IsDrawable(info));
        const VECTOR3 last = Vertex(*water, vertices - 1);
        EXPECT_FLOAT_EQ(last.x, shape.lastVertex.x);
        EXPECT_FLOAT_EQ(last.z, shape.lastVertex.z);
        EXPECT_EQ(last.y, 0.0f);
        for (std::uint32_t k = 0; k < vertices; ++k) {
            const float* n = info->vertexArray->GetNormal(k);
            // Every normal points straight up.
            ASSERT_EQ(n[1], 1.0f) << "vertex " << k;
        }
        // The local box runs from the node's origin, not from the mesh centre, to the far corner
        // given in boxFar.
        const BOX& box = water->GetSceneNode()->GetBoundingVolume().LocalBox();
        EXPECT_EQ(box.corners[0].x, 0.0f);
        EXPECT_EQ(box.corners[0].z, 0.0f);
        EXPECT_EQ(box.corners[6].x, shape.boxFar.x);
        EXPECT_EQ(box.corners[6].y, shape.boxFar.y);
        EXPECT_EQ(box.corners[6].z, shape.boxFar.z);
        water->RemoveFromWorld(1);
    }
}

TEST_F(WaterTest, BothLayersStepEvenlyAlongTheLongerSideAndOnBothAxes)
{
    WaterObject* water =
        AddWater("width = 200; height = 50; uv_tesselation0 = 4; uv_tesselation1 = 10; Generate();");
    ASSERT_EQ(lastResult, ERROR_NONE);
    const std::uint32_t last = 11 * 3 - 1;  // column 10 of row 2
    // Layer 0's 4 repeats spread over the 10 cells along the 200 side, 0.4 per cell. So vertex 1
    // has u 0.4 and column 10 reaches 4.0.
    EXPECT_FLOAT_EQ(TexCoord(*water, 1, 0).first, 0.4f);
    EXPECT_FLOAT_EQ(TexCoord(*water, last, 0).first, 4.0f);
    // The v axis uses the same 0.4 step, so row 2 gives 0.8 rather than the full 4.
    EXPECT_FLOAT_EQ(TexCoord(*water, last, 0).second, 0.8f);
    // One step of 1 on both axes: not stretched over the two rows as the terrain's lightmap is.
    EXPECT_FLOAT_EQ(TexCoord(*water, last, 1).first, 10.0f);
    EXPECT_FLOAT_EQ(TexCoord(*water, last, 1).second, 2.0f);
}

struct Refusal {
    const char* script;
    const char* error;
};

// Each expected text follows from the script's values. At 100 x 5 with 10 cells along 100, cells
// are 10 wide and none fits in 5. Tesselation 256 on a square gives 257 x 257 = 66049 vertices.
// For 2 x 1 at 65536, cells of 1/32768 give 32769 vertices along the shorter side. The huge width
// becomes inf as a float.
const Refusal kRefusals[] = {
    {"tesselation = 0;", "tesselation 0 is below 1"},
    {"tesselation = -3;", "tesselation -3 is below 1"},
    {"width = 0;", "width 0 and height 100 must be positive and finite"},
    {"height = -5;", "width 100 and height -5 must be positive and finite"},
    {"width = 1000000000000000000000000000000000000000000.0;", "width inf and height 100 must be positive and finite"},
    {"width = 100; height = 5; tesselation = 10;",
     "width 100 and height 5 at tesselation 10 leave no whole cell along the shorter side"},
    {"tesselation = 256;", "tesselation 256 makes 257 x 257 vertices, more than the 65536 that 16-bit indices reach"},
    {"width = 2; height = 1; tesselation = 65536;",
     "tesselation 65536 makes 65537 x 32769 vertices, more than the 65536 that 16-bit indices reach"},
};

TEST_F(WaterTest, RefusedBuildsAreReportedAndKeepTheMeshThatWasThere)
{
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.script);
        // Each case starts from a good 4 x 4 build, so the checks after the refusal can see that
        // mesh kept.
        WaterObject* water = AddWater("tesselation = 4; Generate();");
        ASSERT_EQ(lastResult, ERROR_NONE);
        TerrainLog().clear();
        EXPECT_EQ(Run(water, std::string(refusal.script) + " Generate();"), ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(Errors(), (std::vector<std::string>{std::string("*** ERROR: invalid argument Generate: ") +
                                                      refusal.error + "\n"}));
        EXPECT_EQ(water->CellsX(), 4);
        EXPECT_EQ(water->GetPrimitiveInfo()->vertexArray->Count(), 25u);
        // The 4 x 4 strip has (4 + 2) * 4 * 2 - 2 = 46 indices, so 44 triangles.
        EXPECT_EQ(water->GetPrimitiveInfo()->primitiveCount, 6u * 4u * 2u - 2u - 2u);
        EXPECT_EQ(water->GetSceneNode()->GetBoundingVolume().LocalBox().corners[6].x, 100.0f);
        water->RemoveFromWorld(1);
    }
}

TEST_F(WaterTest, TheLargestGridFillsSixteenBitIndices)
{
    // Tesselation 255 on the square default gives 256 x 256 = 65536 vertices, the most 16-bit
    // indices reach, so the last index is 65535.
    WaterObject* water = AddWater("tesselation = 255; Generate();");
    ASSERT_EQ(lastResult, ERROR_NONE);
    const PrimitiveInfo* info = water->GetPrimitiveInfo();
    EXPECT_EQ(info->vertexArray->Count(), 65536u);
    EXPECT_EQ(info->indices[info->indexCount - 1], 65535);
}

TEST_F(WaterTest, TheBoxLiesAboutTheNodesOriginSoTheWorldBoxSitsAtTheWater)
{
    WaterObject* water = AddWater("SetPosition(VECTOR(500.0, 2.0, -300.0)); width = 40; height = 20; Generate();");
    ASSERT_EQ(lastResult, ERROR_NONE);
    // The world box is the local box moved by the position: x 500 to 540 for width 40, z -300 to
    // -280 for height 20, and y 2 to 12.
    const BOX& box = water->GetSceneNode()->GetBoundingVolume().WorldBox();
    EXPECT_FLOAT_EQ(box.corners[0].x, 500.0f);
    EXPECT_FLOAT_EQ(box.corners[0].y, 2.0f);
    EXPECT_FLOAT_EQ(box.corners[0].z, -300.0f);
    EXPECT_FLOAT_EQ(box.corners[6].x, 540.0f);
    EXPECT_FLOAT_EQ(box.corners[6].y, 12.0f);
    EXPECT_FLOAT_EQ(box.corners[6].z, -280.0f);
}

TEST_F(WaterTest, RebuildsReuseThePrimitiveInfoAndLeavingReleasesIt)
{
    // Counts listed primitive infos. Only the difference from the count before matters.
    PrimitiveInfoCounter counter;
    const int before = counter.Listed();
    WaterObject* water = AddWater("Generate();");
    const PrimitiveInfo* first = water->GetPrimitiveInfo();
    // Two more builds, one at a new tesselation, reuse the first info rather than listing another.
    Run(water, "tesselation = 5; Generate(); Generate();");
    EXPECT_EQ(water->GetPrimitiveInfo(), first);
    EXPECT_EQ(water->CellsX(), 5);
    EXPECT_EQ(counter.Listed(), before + 1);
    water->RemoveFromWorld(1);
    // Leaving the world drops the info and unlists it.
    EXPECT_EQ(water->GetPrimitiveInfo(), nullptr);
    EXPECT_EQ(counter.Listed(), before);
}

TEST_F(WaterTest, DrawingSubmitsToTheTerrainBucketOnlyOnceBuilt)
{
    // A renderer on NullRenderBackend lets Draw be checked through bucket sizes alone.
    Renderer renderer{nullptr, new NullRenderBackend()};
    WaterObject* water = AddWater("Material(){ shininess = 3.0; }");
    // With no mesh built yet, nothing is submitted.
    water->Draw(&renderer);
    EXPECT_EQ(renderer.BucketSize(RENDERBUCKET_TERRAIN), 0);
    // Tesselation 0 is refused, so there is still no mesh to draw.
    Run(water, "tesselation = 0; Generate();");
    water->Draw(&renderer);
    EXPECT_EQ(renderer.BucketSize(RENDERBUCKET_TERRAIN), 0);
    Run(water, "tesselation = 2; Generate();");
    water->Draw(&renderer);
    // Once built, a draw adds one entry to the terrain bucket.
    EXPECT_EQ(renderer.BucketSize(RENDERBUCKET_TERRAIN), 1);
    ASSERT_NE(water->GetMaterial(), nullptr);
    // The material the script set before any build is kept.
    EXPECT_EQ(water->GetMaterial()->shininess, 3.0f);
}

TEST_F(WaterTest, APooledWaterStartsAgainFromTheDefaults)
{
    WaterObject* water =
        AddWater("width = 7; height = 4; tesselation = 2; uv_tesselation0 = 5; uv_tesselation1 = 6; Generate();");
    ASSERT_EQ(lastResult, ERROR_NONE);
    water->RemoveFromWorld(1);
    WaterObject* again = AddWater();
    // The repository reuses the removed object, so the checks below show that removal reset its
    // state.
    ASSERT_EQ(again, water) << "the repository hands the same object out again";
    EXPECT_EQ(again->GetPrimitiveInfo(), nullptr);
    EXPECT_EQ(again->Width(), 100.0f);
    EXPECT_EQ(again->Height(), 100.0f);
    EXPECT_EQ(again->Tesselation(), 10);
    Run(again, "Generate();");
    EXPECT_EQ(again->CellsX(), 10);
    EXPECT_EQ(again->CellsZ(), 10);
    // Vertex 120 is the last of 11 x 11. The default layer repeats, not the 5 and 6 set before,
    // give 1.0 at this far corner.
    EXPECT_FLOAT_EQ(TexCoord(*again, 120, 0).first, 1.0f);
    EXPECT_FLOAT_EQ(TexCoord(*again, 120, 1).second, 1.0f);
}

TEST_F(WaterTest, LineTestsPassThroughTheWater)
{
    WaterObject* water = AddWater("Generate();");
    ASSERT_EQ(lastResult, ERROR_NONE);
    EXPECT_EQ(water->Classification(), CLASSIFICATION_TERRAIN);
    world->Update(0.1f);
    CollisionTestInfo info;
    info.start = {50, 50, 50};
    info.end = {50, -50, 50};
    CollisionInfo hit;
    // A vertical line from y 50 to -50 crosses the water plane at y 0 above the grid, yet it
    // reports no hit.
    EXPECT_EQ(world->TestLine(info, &hit), 0);
}

} // namespace
