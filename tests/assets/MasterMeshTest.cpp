/*
 * Tests for a loaded master mesh, run with an engine whose RENDERER is a Renderer over a
 * RecordingBackend, so each device call can be counted by its recorded text. Meshes are built from
 * 3DS data through MeshTest's Load, then drawn, searched for materials and mesh points, measured
 * for bounds and transformed. The checks cover draw ranges per material group, case-insensitive
 * material lookup, bounds, and how Transform keeps normals and winding consistent and rebuilds the
 * device copy. SetUp clears the calls recorded while the renderer was created, so counts cover
 * only the step under test.
 */
#include "MeshReaderTestSupport.h"
#include "core/Matrix44.h"
#include "host/VekEngine.h"
#include "render/Material.h"
#include "render/RecordingBackend.h"
#include "render/Renderer.h"

#include <algorithm>

namespace {

using asset_test::MeshTest;
using namespace mesh_fixture;

// A master mesh test with an engine whose RENDERER records its backend calls.
class MasterMeshTest : public MeshTest {
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        VekEngine::CreateInstance();
        VekEngine::Instance()->SetLogCallback([](const char* text) { asset_test::Lines().emplace_back(text); });
        VekEngine::Instance()->SetComponentFactory(RENDERER, [](void*) -> EngineComponent* {
            return new Renderer(nullptr, new RecordingBackend());
        });
        // The factory above is what makes this a Renderer on a RecordingBackend, so both casts
        // hold.
        renderer = static_cast<Renderer*>(VekEngine::Instance()->CreateComponent(RENDERER, nullptr));
        ASSERT_NE(renderer, nullptr);
        backend = static_cast<RecordingBackend*>(renderer->Backend());
        backend->TakeCalls();
    }

    void TearDown() override
    {
        // The mesh is released first, while the engine and its renderer still exist.
        mesh.reset();
        VekEngine::DeleteInstance();
        MeshTest::TearDown();
    }

    // Counts calls whose recorded text matches exactly.
    int Recorded(const std::string& call) { return static_cast<int>(std::count(backend->Calls().begin(), backend->Calls().end(), call)); }

    static MATRIX44 Scale(float x, float y, float z)
    {
        MATRIX44 m(1.0f);
        m.m[0][0] = x;
        m.m[1][1] = y;
        m.m[2][2] = z;
        return m;
    }

    // The normal of triangle t of the mesh from its corners, in its winding.
    static VECTOR3 WindingNormal(const Mesh& m, std::size_t t)
    {
        const VECTOR3 a = Position(m, m.Indices()[t * 3]);
        const VECTOR3 b = Position(m, m.Indices()[t * 3 + 1]);
        const VECTOR3 c = Position(m, m.Indices()[t * 3 + 2]);
        // The cross product follows the corner order, so reversing the winding turns this normal
        // around.
        VECTOR3 n = Cross(b - a, c - a);
        n.Normalize();
        return n;
    }

    Renderer* renderer = nullptr;
    RecordingBackend* backend = nullptr;
};

FileObject ThreeMaterialCube()
{
    FileObject cube = Cube(Smoothing::PER_SIDE);
    // Faces 0 to 5 get Wood and 6 to 9 Metal, leaving faces 10 and 11 to the default material.
    cube.materials = {{"Wood", {0, 1, 2, 3, 4, 5}}, {"Metal", {6, 7, 8, 9}}};
    return cube;
}

TEST_F(MasterMeshTest, EachGroupDrawsOnceFromTheFirstGroupsDeviceData)
{
    ASSERT_EQ(Load("cube.3ds", ObjectsFile({ThreeMaterialCube()})), ERROR_NONE);
    EXPECT_EQ(Recorded("CreateRendererPrimitiveInfo(static)"), 1);
    backend->TakeCalls();
    mesh->Draw(renderer, mesh->Materials(), RENDERBUCKET_IMMEDIATE, 1.0f, 0.0f);
    // The default group comes first with 2 triangles from index 0, then Wood's 6 from index 6,
    // then Metal's 4 from index 6 + 18 = 24, all from the one static buffer: 12 primitives in
    // total.
    EXPECT_EQ(Recorded("drawStaticPrimitives(2 from 0, pass 0)"), 1);
    EXPECT_EQ(Recorded("drawStaticPrimitives(6 from 6, pass 0)"), 1);
    EXPECT_EQ(Recorded("drawStaticPrimitives(4 from 24, pass 0)"), 1);
    EXPECT_EQ(renderer->Statistic(STAT_PRIMITIVES), 12u);
}

TEST_F(MasterMeshTest, AMeshWithoutNamedMaterialsDrawsWithTheDefault)
{
    ASSERT_EQ(Load("cube.3ds", ObjectsFile({Cube(Smoothing::NONE)})), ERROR_NONE);
    ASSERT_EQ(mesh->Materials().size(), 1u);
    backend->TakeCalls();
    mesh->Draw(renderer, mesh->Materials(), RENDERBUCKET_IMMEDIATE, 1.0f, 0.0f);
    EXPECT_EQ(Recorded("drawStaticPrimitives(12 from 0, pass 0)"), 1);
    EXPECT_EQ(renderer->CurrentMaterial(), mesh->DefaultMaterial());
}

TEST_F(MasterMeshTest, MaterialsAreFoundWithoutRegardToCaseAndMeshPointsWithIt)
{
    ASSERT_EQ(Load("cube.3ds", File3ds({ObjectChunk(ThreeMaterialCube()), LightChunk("Gun", 0, 1, 0)})), ERROR_NONE);
    // Index 1, because the default material takes index 0.
    EXPECT_EQ(mesh->FindMaterial("WOOD", 0), mesh->Materials()[1]);
    EXPECT_EQ(mesh->FindMaterial("Stone", 0), nullptr);
    EXPECT_TRUE(Logged("material 'Stone' not found"));
    VECTOR3 point{5.0f, 5.0f, 5.0f};
    EXPECT_EQ(mesh->FindMeshPoint("gun", &point), ERROR_FAILED);
    // A failed lookup also sets the point's x to 0.
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_TRUE(Logged("could not find mesh point 'gun'"));
}

TEST_F(MasterMeshTest, BoundsAreTheLargestPositiveOffsetsAndAtLeastAUnitRadius)
{
    FileObject left{"Left", {{-3, 0, 0}, {-2, 0.5f, 0}, {-2, 0, 0.25f}}, {{0, 1, 2}}, {}, {}};
    ASSERT_EQ(Load("left.3ds", ObjectsFile({left})), ERROR_NONE);
    VECTOR4 bounds;
    mesh->GetBounds({0.0f, 0.0f, 0.0f}, &bounds);
    // Offsets are taken from the given centre: no x is positive, so x is 0, while y and z are the
    // largest positive offsets, 0.5 and 0.25.
    EXPECT_EQ(bounds.x, 0.0f);
    EXPECT_EQ(bounds.y, 0.5f);
    EXPECT_EQ(bounds.z, 0.25f);
    // The radius is the farthest corner, (-3, 0, 0), 3 from the centre.
    EXPECT_FLOAT_EQ(bounds.w, 3.0f);
    FileObject small{"Small", {{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}, {{0, 1, 2}}, {}, {}};
    ASSERT_EQ(Load("small.3ds", ObjectsFile({small})), ERROR_NONE);
    mesh->GetBounds({0.0f, 0.0f, 0.0f}, &bounds);
    // All corners lie within 0.1, so the radius rises to the minimum of 1.
    EXPECT_EQ(bounds.w, 1.0f);
}

TEST_F(MasterMeshTest, ScalingKeepsNormalsUnitLengthAndPerpendicular)
{
    // The triangle x + y + z = 1 scaled by (2, 1, 1) lies in x / 2 + y + z = 1.
    FileObject slanted{"Slant", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}, {}, {}};
    // Even and uneven scales, so normals cannot just be scaled along with positions: under (2, 1,
    // 1) the plane's normal points along (1 / 2, 1, 1).
    for (const MATRIX44& m : {Scale(2, 2, 2), Scale(2, 1, 1), Scale(1, 3, 0.5f)}) {
        ASSERT_EQ(Load("slant.3ds", ObjectsFile({slanted})), ERROR_NONE);
        mesh->Transform(m);
        const Mesh& part = FirstMesh();
        for (std::uint32_t v = 0; v < 3; ++v) {
            const VECTOR3 normal = Normal(part, v);
            EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
            EXPECT_NEAR(Dot(normal, WindingNormal(part, 0)), 1.0f, 1e-5f);
        }
        // Vertex 0 is (1, 0, 0), so its x comes out as the matrix's x scale.
        EXPECT_EQ(Position(part, 0).x, m.m[0][0]);
    }
}

TEST_F(MasterMeshTest, AMirroringScaleReversesTheWinding)
{
    ASSERT_EQ(Load("cube.3ds", ObjectsFile({Cube(Smoothing::NONE)})), ERROR_NONE);
    mesh->Transform(Scale(-1, 1, 1));
    const Mesh& part = FirstMesh();
    for (std::size_t t = 0; t < 12; ++t) {
        const VECTOR3 corner = Position(part, part.Indices()[t * 3]);
        const VECTOR3 normal = Normal(part, part.Indices()[t * 3]);
        EXPECT_NEAR(Dot(normal, WindingNormal(part, t)), 1.0f, 1e-5f) << t;
        // The cube is centred on the origin, so an outward normal has a positive dot product with
        // its own corner.
        EXPECT_GT(Dot(normal, corner), 0.0f) << t;  // still facing out of the cube
    }
}

TEST_F(MasterMeshTest, TransformRebuildsTheDeviceCopy)
{
    ASSERT_EQ(Load("cube.3ds", ObjectsFile({ThreeMaterialCube()})), ERROR_NONE);
    backend->TakeCalls();
    mesh->Transform(Scale(2, 2, 2));
    // A single new static buffer is made; before scaling, vertex 0 is √3 from the origin.
    EXPECT_EQ(Recorded("CreateRendererPrimitiveInfo(static)"), 1);
    EXPECT_FLOAT_EQ(Position(FirstMesh(), 0).Length(), 2.0f * std::sqrt(3.0f));
}

} // namespace
