// Building the terrain's mesh from heightmaps: grid shapes, heights, indices, normals, the
// limits of the grid and of the averaging window, and rebuilding.

#include "TerrainFixture.h"

#include "render/Material.h"
#include "render/Renderer.h"
#include "terrain/TerrainHeights.h"
#include "terrain/TerrainMesh.h"
#include "world/NullRenderBackend.h"
#include "world/SceneNode.h"

#include <cstring>
#include <limits>

namespace {

// Every pixel reads 255, the top byte value, so each vertex gets the full max_height whatever the
// window averages.
std::uint8_t Flat255(std::uint32_t, std::uint32_t) { return 255; }

// ---- Grid shapes -------------------------------------------------------------------------------

struct ShapeCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    int tesselation;
    // Cells along the shorter side are trunc(tesselation × shorter / longer), but never fewer than
    // one: 256 x 1 at 10 gives trunc(0.04) = 0, yet one row is expected.
    int cellsX;
    int cellsZ;
    // The longer side spans the default size of 100 and the shorter one is scaled by the picture's
    // aspect, so 256 x 128 gives 100 by 50.
    float sizeX;
    float sizeZ;
    float lastVertexZ;  // of the grid's far row
};

// Cells are square, with a length of 100 / tesselation, so lastVertexZ is cellsZ times that
// length. For the thin case one cell of 10 reaches past the 0.39 that sizeZ gives.
const ShapeCase kShapes[] = {
    {"square 256", 256, 256, 10, 10, 10, 100.0f, 100.0f, 100.0f},
    {"wide 256 x 128", 256, 128, 10, 10, 5, 100.0f, 50.0f, 50.0f},
    {"tall 128 x 256", 128, 256, 10, 5, 10, 50.0f, 100.0f, 100.0f},
    // trunc(7 x 200 / 300) = 4 cells cover 4 x 100 / 7 of the 66.7 along z.
    {"300 x 200", 300, 200, 7, 7, 4, 100.0f, 100.0f * 200.0f / 300.0f, 4.0f * (100.0f / 7.0f)},
    // A picture one pixel thin still gets one cell across.
    {"thin 256 x 1", 256, 1, 10, 10, 1, 100.0f, 100.0f / 256.0f, 10.0f},
    {"single cell", 4, 4, 1, 1, 1, 100.0f, 100.0f, 100.0f},
};

TEST_F(TerrainTest, GridShapesFollowTheLongerSideOfThePicture)
{
    for (const ShapeCase& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        WriteHeightmap("map.bmp", shape.width, shape.height, Flat255);
        // Each case builds a fresh terrain from its own tesselation and removes it at the end of
        // the loop, so cases do not see each other's grids.
        TerrainObject* terrain = AddTerrain("tesselation = " + std::to_string(shape.tesselation) +
                                            "; GenerateFromHeightmap(\"map.bmp\");");
        ASSERT_NE(terrain, nullptr);
        ASSERT_EQ(lastResult, ERROR_NONE);
        const TerrainGrid& grid = terrain->Grid();
        EXPECT_EQ(grid.cellsX, shape.cellsX);
        EXPECT_EQ(grid.cellsZ, shape.cellsZ);
        EXPECT_FLOAT_EQ(grid.sizeX, shape.sizeX);
        EXPECT_FLOAT_EQ(grid.sizeZ, shape.sizeZ);

        const PrimitiveInfo* info = terrain->GetPrimitiveInfo();
        const std::uint32_t vertices = static_cast<std::uint32_t>((shape.cellsX + 1) * (shape.cellsZ + 1));
        // Each row of cells emits 2(cellsX + 1) indices, and each of the cellsZ - 1 joins between
        // rows adds 2 repeated ones. That gives 2 cellsZ (cellsX + 2) - 2, which is 238 for the 10
        // x 10 grid.
        const std::uint32_t indices = static_cast<std::uint32_t>((shape.cellsX + 2) * shape.cellsZ * 2 - 2);
        EXPECT_EQ(info->vertexArray->Count(), vertices);
        EXPECT_EQ(info->indexCount, indices);
        // A strip of n indices makes n - 2 triangles, the degenerate ones at the row joins
        // included.
        EXPECT_EQ(info->primitiveCount, indices - 2);
        EXPECT_EQ(info->primitiveType, PRIMITIVE_TRIANGLESTRIP);
        EXPECT_EQ(info->isStatic, 1);
        EXPECT_TRUE(IsDrawable(info));
        // The last vertex is the far corner, at column cellsX and row cellsZ.
        EXPECT_NEAR(Position(*terrain, vertices - 1).z, shape.lastVertexZ, 1e-4f);
        // Layer 1 spans the whole grid on both axes, so the lightmap meets the terrain.
        const float* last = info->vertexArray->GetTexCoord(vertices - 1, 1);
        EXPECT_FLOAT_EQ(last[0], 1.0f);
        EXPECT_FLOAT_EQ(last[1], 1.0f);
        terrain->RemoveFromWorld(1);
    }
}

TEST_F(TerrainTest, TheSquareCaseSpacesVerticesTenApartWithFullHeightAtValue255)
{
    WriteHeightmap("map.bmp", 256, 256, Flat255);
    // With the default tesselation of 10 the grid is 11 x 11. uv_tesselation0 = 4 repeats layer 0
    // four times over 10 cells, so each cell adds 0.4.
    TerrainObject* terrain = AddTerrain("uv_tesselation0 = 4; GenerateFromHeightmap(\"map.bmp\");");
    ASSERT_EQ(lastResult, ERROR_NONE);
    const VertexArray& vertices = *terrain->GetPrimitiveInfo()->vertexArray;
    EXPECT_EQ(vertices.Count(), 121u);
    EXPECT_EQ(terrain->GetPrimitiveInfo()->primitiveCount, 236u);
    // Vertex 3 × 11 + 7 is row 3, column 7. It lies at x = 7 × 10 and z = 3 × 10, and its texture
    // coordinates are (7 × 0.4, 3 × 0.4).
    const VECTOR3 v = Position(*terrain, 3 * 11 + 7);
    EXPECT_EQ(v.x, 70.0f);
    EXPECT_EQ(v.z, 30.0f);
    EXPECT_EQ(v.y, 255.0f * 100.0f * 0.003921569f);  // 100.000006
    float* uv0 = const_cast<VertexArray&>(vertices).GetTexCoord(3 * 11 + 7, 0);
    EXPECT_FLOAT_EQ(uv0[0], 7.0f * 0.4f);
    EXPECT_FLOAT_EQ(uv0[1], 3.0f * 0.4f);
}

TEST_F(TerrainTest, MemoryRowZeroLiesAtTheFarEdge)
{
    // Memory row 0 (the file's bottom row) is bright, the rest dark.
    WriteHeightmap("map.bmp", 64, 64, [](std::uint32_t, std::uint32_t row) { return row == 0 ? 255 : 0; });
    TerrainObject* terrain = AddTerrain("tesselation = 4; max_height = 255.0; GenerateFromHeightmap(\"map.bmp\");");
    ASSERT_EQ(lastResult, ERROR_NONE);
    // With tesselation 4 the rows are 5 vertices long. Vertex 2 on row 0 samples the dark rows,
    // while vertex 22 on row 4 samples the bright memory row 0, so memory rows run against z.
    EXPECT_EQ(Position(*terrain, 2).y, 0.0f);             // row j = 0, at z = 0
    EXPECT_GT(Position(*terrain, 4 * 5 + 2).y, 10.0f);    // row j = 4, at the far edge
}

// ---- Strip and normals ---------------------------------------------------------------------------

TEST(TerrainStrip, RowsAreJoinedByTwoRepeatedIndices)
{
    std::vector<std::uint16_t> indices;
    // The first argument counts cells along x and the second along z. Each column pairs vertex k
    // with k + cellsX + 1 on the next row. Between rows the last index 5 and the next row's first
    // 3 are repeated, which makes degenerate triangles that join the rows.
    BuildStripIndices(2, 2, indices);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 3, 1, 4, 2, 5, 5, 3, 3, 6, 4, 7, 5, 8}));
    // A single row needs no join: 2 × 1 × (3 + 2) - 2 = 8 indices.
    BuildStripIndices(3, 1, indices);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 4, 1, 5, 2, 6, 3, 7}));
}

TEST_F(TerrainTest, NormalsAreUnitAndUpOnFlatGroundAndLeanAwayFromASlope)
{
    // A constant value of 90 makes every window average equal, so every normal points straight up.
    WriteHeightmap("flat.bmp", 32, 32, [](std::uint32_t, std::uint32_t) { return 90; });
    TerrainObject* flat = AddTerrain("tesselation = 4; GenerateFromHeightmap(\"flat.bmp\");");
    VertexArray& flatVertices = *flat->GetPrimitiveInfo()->vertexArray;
    for (std::uint32_t k = 0; k < flatVertices.Count(); ++k) {
        // Averages over edge windows of other sizes round differently in the last bits.
        const float* n = flatVertices.GetNormal(k);
        EXPECT_NEAR(n[0], 0.0f, 1e-5f);
        EXPECT_NEAR(n[1], 1.0f, 1e-5f);
        EXPECT_NEAR(n[2], 0.0f, 1e-5f);
    }
    // Rising toward +x: normals lean toward -x and stay unit length.
    WriteHeightmap("ramp.bmp", 32, 32, [](std::uint32_t column, std::uint32_t) { return column * 8; });
    TerrainObject* ramp = AddTerrain("tesselation = 4; max_height = 200.0; GenerateFromHeightmap(\"ramp.bmp\");");
    VertexArray& rampVertices = *ramp->GetPrimitiveInfo()->vertexArray;
    const float* n = rampVertices.GetNormal(2 * 5 + 2);
    EXPECT_LT(n[0], -0.1f);
    EXPECT_GT(n[1], 0.1f);
    EXPECT_NEAR(n[2], 0.0f, 1e-5f);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
}

// ---- Limits ------------------------------------------------------------------------------------

TEST_F(TerrainTest, GridsBeyondSixteenBitIndicesAreRefusedAndKeepTheOldMesh)
{
    WriteHeightmap("map.bmp", 256, 256, Flat255);
    // Tesselation 255 on a square map gives 256 × 256 = 65536 vertices, and the highest index,
    // 65535, still fits in 16 bits.
    TerrainObject* terrain = AddTerrain("tesselation = 255; GenerateFromHeightmap(\"map.bmp\");");
    ASSERT_EQ(lastResult, ERROR_NONE);  // 256 x 256 = 65536 vertices: the largest grid
    EXPECT_EQ(terrain->GetPrimitiveInfo()->vertexArray->Count(), 65536u);
    EXPECT_EQ(terrain->GetPrimitiveInfo()->indices[terrain->GetPrimitiveInfo()->indexCount - 1], 65535);

    // Tesselation 256 would make 257 × 257 = 66049 vertices. The build is refused before anything
    // changes, so the grid and vertex array from tesselation 255 stay.
    EXPECT_EQ(Run(terrain, "tesselation = 256; GenerateFromHeightmap(\"map.bmp\");"), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"*** ERROR: invalid argument GenerateFromHeightmap: tesselation "
                                                  "256 makes 257 x 257 vertices, more than the 65536 that 16-bit "
                                                  "indices reach\n"}));
    EXPECT_EQ(terrain->Grid().cellsX, 255);
    EXPECT_EQ(terrain->GetPrimitiveInfo()->vertexArray->Count(), 65536u);
}

TEST_F(TerrainTest, TesselationsBelowOneAreInvalid)
{
    WriteHeightmap("map.bmp", 16, 16, Flat255);
    for (const char* tesselation : {"0", "-3"}) {
        // The log is cleared on each pass so that Errors() holds only this tesselation's message.
        TerrainLog().clear();
        TerrainObject* terrain =
            AddTerrain(std::string("tesselation = ") + tesselation + "; GenerateFromHeightmap(\"map.bmp\");");
        EXPECT_EQ(lastResult, ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(Errors(), (std::vector<std::string>{std::string("*** ERROR: invalid argument GenerateFromHeightmap: "
                                                                  "tesselation ") +
                                                      tesselation + " is below 1\n"}));
        // A refused first build leaves the terrain with no primitive info.
        EXPECT_EQ(terrain->GetPrimitiveInfo(), nullptr);
        terrain->RemoveFromWorld(1);
    }
}

TEST_F(TerrainTest, AMissingHeightmapIsAFileErrorAndBuildsNothing)
{
    TerrainObject* terrain = AddTerrain("GenerateFromHeightmap(\"missing.bmp\");");
    // A heightmap that cannot be read fails with ERROR_FILE, not an argument error, and leaves the
    // mesh unbuilt.
    EXPECT_EQ(lastResult, ERROR_FILE);
    EXPECT_EQ(terrain->GetPrimitiveInfo(), nullptr);
}

// ---- Averaging window --------------------------------------------------------------------------

TEST(TerrainHeights, AWindowWithoutStepsOrSamplesFallsBackToTheNearestPixel)
{
    // Column c has value 10 c.
    const Texture picture = MakeHeightmap(8, 4, [](std::uint32_t column, std::uint32_t) { return column * 10; });
    // This is the height of one unit of value at max_height 255, as each expected value is value ×
    // 255 × HEIGHT_BYTE_SCALE.
    const float scale = 255.0f * HEIGHT_BYTE_SCALE;
    struct Case {
        const char* name;
        float px, pz, radius, expected;
    };
    const Case cases[] = {
        // A radius of 0 cannot advance: 21 x 21 samples of the one pixel.
        {"zero radius", 3.5f, 1.0f, 0.0f, 30.0f * scale},
        // A step so small that u + s == u behaves the same.
        {"tiny radius", 5.25f, 2.0f, 1e-30f, 50.0f * scale},
        // A negative radius takes no sample.
        {"negative radius", 6.9f, 1.0f, -2.0f, 60.0f * scale},
        {"NaN radius", 2.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 20.0f * scale},
        // A window wholly outside the picture: the nearest pixel, clamped into it.
        {"outside", 40.0f, -9.0f, 1.0f, 70.0f * scale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(AverageHeight(picture, c.px, c.pz, c.radius, 255.0f), c.expected, 1e-3f);
    }
}

TEST(TerrainHeights, EdgePointsAverageOnlyThePixelsInside)
{
    const Texture picture =
        MakeHeightmap(4, 4, [](std::uint32_t column, std::uint32_t) { return column == 3 ? 200 : 0; });
    // At x = 4 the window reaches columns 3 (inside) and 4 (outside): only column 3 counts.
    EXPECT_NEAR(AverageHeight(picture, 4.0f, 2.0f, 1.0f, 255.0f), 200.0f, 1e-3f);
}

struct WindowCase {
    std::uint32_t width, height;
    int tesselation;
    float radius;
};

TEST(TerrainHeights, TheFastFormGivesExactlyThePlainFormsHeights)
{
    // The cases include zero, negative, tiny and huge radii, a grid of 127 cells on a 128 map, and
    // pictures narrower than the window.
    const WindowCase cases[] = {{64, 64, 16, 1.0f},  {300, 200, 7, 1.0f}, {256, 128, 40, 2.5f}, {50, 90, 33, 0.37f},
                                {64, 64, 20, 0.0f},  {64, 64, 20, -1.0f}, {17, 5, 3, 40.0f},    {128, 128, 127, 1e-30f},
                                {9, 200, 12, 1e6f}};
    // Resetting the generator makes the random picture the same on every run.
    Random::Reset();
    const Texture picture = MakeHeightmap(300, 200, [](std::uint32_t, std::uint32_t) {
        return static_cast<std::uint8_t>(Random::Next() & 0xFF);
    });
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " r " + std::to_string(c.radius));
        Texture map = MakeHeightmap(c.width, c.height, [&](std::uint32_t column, std::uint32_t row) {
            // Each map tiles the 300 x 200 random picture by wrapping column and row, and reads
            // byte 0 of the 4-byte pixel.
            return picture.pixels[(std::size_t{row % 200} * 300 + column % 300) * 4];
        });
        TerrainGrid grid;
        ASSERT_EQ(MakeTerrainGrid(c.width, c.height, c.tesselation, 100.0f, &grid), ERROR_NONE);
        std::vector<float> plain;
        std::vector<float> fast;
        ComputeVertexHeightsPlain(map, grid, c.radius, 37.5f, plain);
        ComputeVertexHeights(map, grid, c.radius, 37.5f, fast);
        ASSERT_EQ(plain.size(), fast.size());
        // memcmp demands bit-identical floats, not a tolerance, so the fast form must add its
        // samples in the same order as the plain form.
        EXPECT_EQ(std::memcmp(plain.data(), fast.data(), plain.size() * sizeof(float)), 0);
    }
}

// ---- Hardware doubling -------------------------------------------------------------------------

class TerrainDoublingTest : public TerrainTest {
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // The renderer is replaced by one with fixed device capabilities on a null backend, before
        // AutoFeatureScaling is turned on, so that the doubling condition holds in these tests.
        engine->SetComponentFactory(RENDERER, [](void*) -> EngineComponent* {
            auto* renderer = new Renderer(nullptr, new NullRenderBackend());
            renderer->SetDeviceCapabilities(0, 1, 3000);
            return renderer;
        });
        ASSERT_NE(engine->CreateComponent(RENDERER, nullptr), nullptr);
        ASSERT_EQ(engine->ExecuteScript("Engine(){ AutoFeatureScaling(TRUE); }"), ERROR_NONE);
        // Setup logs its own lines, so they are cleared for Logged() to see only what the test's
        // builds print.
        TerrainLog().clear();
    }
};

TEST_F(TerrainDoublingTest, EachBuildDoublesTheTesselationOnHardwareTransformAndLighting)
{
    WriteHeightmap("map.bmp", 64, 64, Flat255);
    TerrainObject* terrain = AddTerrain("GenerateFromHeightmap(\"map.bmp\");");
    // The default tesselation of 10 is already doubled on the first build.
    EXPECT_EQ(terrain->Grid().cellsX, 20);
    Run(terrain, "GenerateFromHeightmap(\"map.bmp\");");
    // Each build doubles the stored tesselation again, so the second gives 40 and Tesselation()
    // reports it.
    EXPECT_EQ(terrain->Grid().cellsX, 40);
    EXPECT_EQ(terrain->Tesselation(), 40);
    EXPECT_TRUE(Logged("\t(doubling terrain tesselation!)\n"));
}

TEST_F(TerrainDoublingTest, DoublingStopsWhereTheGridWouldPassTheIndexLimit)
{
    WriteHeightmap("map.bmp", 64, 64, Flat255);
    // Tesselation 127 doubles to 254, which gives 255 × 255 = 65025 vertices. Doubling again to
    // 508 would give 509 × 509, past 65536.
    TerrainObject* terrain = AddTerrain("tesselation = 127; GenerateFromHeightmap(\"map.bmp\");");
    EXPECT_EQ(terrain->Grid().cellsX, 254);
    Run(terrain, "GenerateFromHeightmap(\"map.bmp\");");
    // The skipped doubling is only logged. The build still succeeds with the same 254 cells and no
    // error line.
    EXPECT_EQ(lastResult, ERROR_NONE);
    EXPECT_EQ(terrain->Grid().cellsX, 254);
    EXPECT_TRUE(Logged("\t(terrain tesselation 254 not doubled: the grid would pass 65536 vertices)\n"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TerrainDoublingTest, WithoutAutoFeatureScalingNothingDoubles)
{
    ASSERT_EQ(engine->ExecuteScript("Engine(){ AutoFeatureScaling(FALSE); }"), ERROR_NONE);
    WriteHeightmap("map.bmp", 64, 64, Flat255);
    TerrainObject* terrain = AddTerrain("GenerateFromHeightmap(\"map.bmp\");");
    // Without scaling, the default of 10 stands.
    EXPECT_EQ(terrain->Grid().cellsX, 10);
}

// ---- Rebuilding, drawing, leaving --------------------------------------------------------------

TEST_F(TerrainTest, RebuildsReuseThePrimitiveInfoAndLeavingReleasesIt)
{
    // Listed() counts the primitive infos that the resource manager hands to a renderer, so it
    // shows how many the terrain has registered.
    PrimitiveInfoCounter counter;
    const int before = counter.Listed();
    WriteHeightmap("map.bmp", 32, 32, Flat255);
    TerrainObject* terrain = AddTerrain("GenerateFromHeightmap(\"map.bmp\");");
    const PrimitiveInfo* first = terrain->GetPrimitiveInfo();
    // Three builds with a new tesselation must rebuild into the same primitive info, adding one
    // entry in all rather than three.
    Run(terrain, "tesselation = 5; GenerateFromHeightmap(\"map.bmp\"); GenerateFromHeightmap(\"map.bmp\");");
    EXPECT_EQ(terrain->GetPrimitiveInfo(), first);
    EXPECT_EQ(terrain->Grid().cellsX, 5);
    EXPECT_EQ(counter.Listed(), before + 1);
    terrain->RemoveFromWorld(1);
    // Leaving the world releases the mesh and removes its entry from the resource manager's list.
    EXPECT_EQ(terrain->GetPrimitiveInfo(), nullptr);
    EXPECT_EQ(counter.Listed(), before);
}

TEST_F(TerrainTest, DrawingSubmitsTheMeshToTheTerrainBucketOnceBuilt)
{
    Renderer renderer{nullptr, new NullRenderBackend()};
    TerrainObject* terrain = AddTerrain();
    // A terrain with no mesh submits nothing to the terrain bucket.
    terrain->Draw(&renderer);
    EXPECT_EQ(renderer.BucketSize(RENDERBUCKET_TERRAIN), 0);
    WriteHeightmap("map.bmp", 16, 16, Flat255);
    Run(terrain, "GenerateFromHeightmap(\"map.bmp\");");
    terrain->Draw(&renderer);
    EXPECT_EQ(renderer.BucketSize(RENDERBUCKET_TERRAIN), 1);
}

TEST_F(TerrainTest, ScriptsSetTheSixPropertiesAndTheMaterial)
{
    // At a size of 40, a 20 x 10 picture gives a 40 x 20 grid. Tesselation 4 gives trunc(4 × 10 /
    // 20) = 2 rows.
    WriteHeightmap("map.bmp", 20, 10, [](std::uint32_t, std::uint32_t) { return 255; });
    TerrainObject* terrain = AddTerrain(
        "size = 40.0; max_height = 10.0; tesselation = 4; uv_tesselation0 = 8; uv_tesselation1 = 2;"
        " sample_radius = 0.5; Material(){ shininess = 7.0; } GenerateFromHeightmap(\"map.bmp\");");
    ASSERT_EQ(lastResult, ERROR_NONE);
    EXPECT_EQ(terrain->Grid().sizeX, 40.0f);
    EXPECT_EQ(terrain->Grid().sizeZ, 20.0f);
    EXPECT_EQ(terrain->Grid().cellsZ, 2);
    EXPECT_NEAR(Position(*terrain, 0).y, 10.0f, 1e-4f);
    // Vertex 2 × 5 + 4 is the far corner. On layer 0, uv_tesselation0 / tesselation = 2 per cell
    // gives (4 × 2, 2 × 2).
    float* uv = terrain->GetPrimitiveInfo()->vertexArray->GetTexCoord(2 * 5 + 4, 0);
    EXPECT_FLOAT_EQ(uv[0], 8.0f);
    EXPECT_FLOAT_EQ(uv[1], 4.0f);
    // Layer 1 is spread over the whole grid on each axis, times uv_tesselation1 = 2, so its far
    // corner is (2, 2) even though the cells are not in that ratio.
    uv = terrain->GetPrimitiveInfo()->vertexArray->GetTexCoord(2 * 5 + 4, 1);
    EXPECT_FLOAT_EQ(uv[0], 2.0f);
    EXPECT_FLOAT_EQ(uv[1], 2.0f);
    ASSERT_NE(terrain->GetMaterial(), nullptr);
    EXPECT_EQ(terrain->GetMaterial()->shininess, 7.0f);
}

TEST_F(TerrainTest, DunmoorsScriptBuildsTheSampleWithGroundAndLightmapLayers)
{
    // Any picture of the heightmap's size serves as the lightmap.
    const std::string dunmoor = std::string(VEK_CONTENT_DIR) + "/dunmoor";
    // The sample heightmap is copied into the scratch directory to serve as the lightmap.
    const std::filesystem::path lightmap = directory / "valley_lightmap.bmp";
    std::filesystem::copy_file(dunmoor + "/samples/valley.bmp", lightmap);
    engine->SetContentDirectory(dunmoor.c_str());
    engine->SetVariableString(0, "samples/valley.bmp");
    engine->SetVariableString(1, lightmap.c_str());
    AddTerrain();  // the empty terrain of Dunmoor's start script, which the script replaces
    // and the orbiting camera, which the script hands to the new terrain
    ASSERT_EQ(OnWorld("AllowObjectType(ObjectCam); AddObject(ObjectCam);"), ERROR_NONE);
    // The script reads variables 0 and 1 as the heightmap and lightmap paths.
    EXPECT_EQ(engine->RunScript("AddTerrainWithLightmap.vek"), ERROR_NONE);
    ResourceManager::PopContentDirectory();
    EXPECT_TRUE(Errors().empty());
    // After an update exactly one live terrain remains: the one the script built, in place of the
    // empty one.
    world->Update(0.1f);

    const int type = world->Repository().GetObjectTypeFromName("TerrainObject");
    ASSERT_EQ(world->Repository().LiveCount(type), 1u);
    auto* terrain = static_cast<TerrainObject*>(world->Repository().FirstLive(type));
    EXPECT_EQ(terrain->Grid().cellsX, 64);
    EXPECT_EQ(terrain->Grid().cellsZ, 64);
    EXPECT_EQ(terrain->GetPrimitiveInfo()->vertexArray->Count(), 65u * 65u);
    const Material& material = *terrain->GetMaterial();
    ASSERT_NE(material.layers[0].texture, nullptr);
    ASSERT_NE(material.layers[1].texture, nullptr);
    EXPECT_EQ(material.layers[0].texture->width, 64u);   // ground.bmp
    EXPECT_EQ(material.layers[1].texture->width, 128u);  // the lightmap
    float* ground = terrain->GetPrimitiveInfo()->vertexArray->GetTexCoord(65 * 65 - 1, 0);
    // At the far corner, layer 0's u is 8.
    EXPECT_FLOAT_EQ(ground[0], 8.0f);
}

TEST_F(TerrainTest, TheTerrainIsAClassifiedTypeThatAnyValueFinds)
{
    TerrainObject* terrain = AddTerrain();
    EXPECT_EQ(terrain->Classification(), CLASSIFICATION_TERRAIN);
    EXPECT_NE(TerrainObject::GetBitCode(), 0u);
    EXPECT_EQ(TerrainObject::GetBitCode(), TerrainObject::s_typeInfo.typeBit);
    VALUE anything;
    // An arbitrary int value is enough for the lookup to return the terrain.
    anything.SetInt(12345);
    EXPECT_EQ(world->Repository().FindObjectOfType("TerrainObject", &anything), terrain);
    EXPECT_TRUE(terrain->HasFlag(VISIBLE | COLLIDABLE));
}

} // namespace
