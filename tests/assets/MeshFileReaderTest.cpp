/*
 * Loads 3DS chunk files and ASC text dumps built by mesh_fixture and checks what the reader makes
 * of them. Each test hands bytes to Load through the MeshTest support, then reads the result
 * through mesh, FirstMesh, Errors and Logged. The suites cover how smoothing decides vertex
 * sharing, material grouping and matching, lights turned into mesh points, how the file name picks
 * the format, and damaged or hostile input. Hostile input covers short or overlong chunk lengths,
 * out-of-range corners, non-finite values, the 16-bit index limit and refused numbers in text
 * files.
 */
#include "MeshReaderTestSupport.h"
#include "core/Matrix44.h"
#include "render/Material.h"

#include <limits>

namespace {

using asset_test::MeshTest;
using namespace mesh_fixture;

// One cube load: the format comes from text, and vertices is the vertex count expected for that
// smoothing.
struct CubeCase {
    const char* name;
    Smoothing smoothing;
    bool text;
    std::uint32_t vertices;
};

class MeshCubeTest : public MeshTest, public testing::WithParamInterface<CubeCase> {};

// A cube has 12 faces and so 36 indices in any case. Only the output vertex count changes: 24 when
// each side is smoothed alone (6 sides of 4 corners), 8 when all faces are smoothed together, and
// 36 when every corner of every face is its own vertex. The logged line reports the file's 8
// vertices either way.
TEST_P(MeshCubeTest, SmoothingDecidesWhichCornersShareAVertex)
{
    const CubeCase& c = GetParam();
    const ERROR_CODE result = c.text ? Load("cube.asc", CubeAsc(c.smoothing)) : Load("cube.3ds", ObjectsFile({Cube(c.smoothing)}));
    ASSERT_EQ(result, ERROR_NONE);
    ASSERT_EQ(mesh->Meshes().size(), 1u);
    EXPECT_STREQ(FirstMesh().Name(), "Cube");
    EXPECT_EQ(FirstMesh().Vertices()->Count(), c.vertices);
    EXPECT_EQ(FirstMesh().Indices().size(), 36u);
    ASSERT_EQ(FirstMesh().Groups().size(), 1u);
    EXPECT_EQ(FirstMesh().Groups()[0].materialId, mesh->DefaultMaterial()->id);
    EXPECT_EQ(FirstMesh().Groups()[0].info->primitiveCount, 12u);
    EXPECT_TRUE(Logged("\t12 faces, 8 verts, radius: 1.7 (extents: 1.00 1.00 1.00)\n"));
    EXPECT_TRUE(Errors().empty());
}

// The lambda turns each case's name into the test name, so the cases read like
// Cubes/MeshCubeTest.PerSide3ds.
INSTANTIATE_TEST_SUITE_P(Cubes, MeshCubeTest,
                         testing::Values(CubeCase{"PerSide3ds", Smoothing::PER_SIDE, false, 24},
                                         CubeCase{"AllInOne3ds", Smoothing::ALL_IN_ONE, false, 8},
                                         CubeCase{"None3ds", Smoothing::NONE, false, 36},
                                         CubeCase{"PerSideAsc", Smoothing::PER_SIDE, true, 24},
                                         CubeCase{"AllInOneAsc", Smoothing::ALL_IN_ONE, true, 8},
                                         CubeCase{"NoneAsc", Smoothing::NONE, true, 36}),
                         [](const testing::TestParamInfo<CubeCase>& p) { return p.param.name; });

// With all faces in one smoothing group, each of the 8 vertices is a cube corner, and its normal
// must be of unit length and lie within about 25 degrees of the direction from the origin to that
// corner.
TEST_F(MeshTest, SharedCornersOfASmoothCubePointOutward)
{
    ASSERT_EQ(Load("cube.3ds", ObjectsFile({Cube(Smoothing::ALL_IN_ONE)})), ERROR_NONE);
    for (std::uint32_t v = 0; v < 8; ++v) {
        VECTOR3 diagonal = Position(FirstMesh(), v);
        diagonal.Normalize();
        const VECTOR3 normal = Normal(FirstMesh(), v);
        EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
        EXPECT_GT(Dot(normal, diagonal), 0.9f) << v;
    }
}

// Two faces sharing an edge share its vertices only when their smoothing values give the
// same group: 1 gives 0, 2 gives 1, 8 and 9 give 3, 6 and 7 give 4, 3 gives 3.
TEST_F(MeshTest, ChunkSmoothingValuesCountTheirBits)
{
    // The two faces' smoothing values and the output vertex count expected for them.
    struct Pair {
        std::uint32_t first, second, vertices;
    };
    // The two triangles share corners 0 and 2. Shared, the quad keeps 4 vertices; split, each
    // triangle keeps its own 3, giving 6.
    for (const Pair& pair : {Pair{1, 1, 4}, Pair{1, 2, 6}, Pair{8, 9, 4}, Pair{6, 7, 4}, Pair{2, 3, 6}, Pair{3, 8, 4}}) {
        FileObject quad{"Quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, {}, {pair.first, pair.second}};
        ASSERT_EQ(Load("quad.3ds", ObjectsFile({quad})), ERROR_NONE);
        EXPECT_EQ(FirstMesh().Vertices()->Count(), pair.vertices) << pair.first << " " << pair.second;
    }
}

// Wood takes faces 0 to 5 and Metal faces 6 to 9, so faces 10 and 11 fall to the default material.
// That gives groups of 2, 6 and 4 triangles, starting at indices 0, 6 and 24. Each group reports
// the full 36 indices of the mesh, and every group after the first points at the first group's
// info as its shared source.
TEST_F(MeshTest, FacesAreGroupedByMaterialInOrderOfFirstUseAfterTheUnnamedOnes)
{
    // The log level is raised before loading, and the two material lines checked at the end are
    // expected at this level.
    Vek::Log::SetLevel(Vek::LOG_HIGH);
    FileObject cube = Cube(Smoothing::NONE);
    cube.materials = {{"Wood", {0, 1, 2, 3, 4, 5}}, {"Metal", {6, 7, 8, 9}}};
    ASSERT_EQ(Load("cube.3ds", ObjectsFile({cube})), ERROR_NONE);
    ASSERT_EQ(mesh->Materials().size(), 3u);
    EXPECT_STREQ(mesh->Materials()[1]->name, "Wood");
    EXPECT_STREQ(mesh->Materials()[2]->name, "Metal");
    const std::vector<MaterialGroup>& groups = FirstMesh().Groups();
    ASSERT_EQ(groups.size(), 3u);
    const std::uint32_t ids[] = {mesh->Materials()[0]->id, mesh->Materials()[1]->id, mesh->Materials()[2]->id};
    const std::uint32_t triangles[] = {2, 6, 4};
    std::uint32_t first = 0;
    for (std::size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(groups[g].materialId, ids[g]);
        EXPECT_EQ(groups[g].info->firstIndex, first);
        EXPECT_EQ(groups[g].info->primitiveCount, triangles[g]);
        EXPECT_EQ(groups[g].info->indexCount, 36u);
        EXPECT_EQ(groups[g].info->sharedSource, g == 0 ? nullptr : groups[0].info.get());
        first += triangles[g] * 3;
    }
    EXPECT_TRUE(Logged("\tmaterial 'Wood'\n"));
    EXPECT_TRUE(Logged("\tmaterial 'Metal'\n"));
}

// "Paint" and "PAINT" become one material, so material names match regardless of case. The list
// then holds only the default and that one material, and both meshes' single group uses it. The
// logged totals add both cubes: 12 + 12 faces and 8 + 8 vertices.
TEST_F(MeshTest, TwoObjectsShareTheirMaterial)
{
    FileObject first = Cube(Smoothing::PER_SIDE, "First");
    FileObject second = Cube(Smoothing::NONE, "Second");
    first.materials = {{"Paint", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    second.materials = {{"PAINT", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    ASSERT_EQ(Load("two.3ds", ObjectsFile({first, second})), ERROR_NONE);
    ASSERT_EQ(mesh->Meshes().size(), 2u);
    ASSERT_EQ(mesh->Materials().size(), 2u);
    EXPECT_STREQ(mesh->Meshes()[1]->Name(), "Second");
    EXPECT_EQ(mesh->Meshes()[0]->Vertices()->Count(), 24u);
    EXPECT_EQ(mesh->Meshes()[1]->Vertices()->Count(), 36u);
    for (const std::unique_ptr<Mesh>& m : mesh->Meshes()) {
        ASSERT_EQ(m->Groups().size(), 1u);
        EXPECT_EQ(m->Groups()[0].materialId, mesh->Materials()[1]->id);
    }
    EXPECT_TRUE(Logged("\t24 faces, 16 verts, radius: 1.7"));
}

// The 13-character light name is kept as its first ten characters, and the lookup matches case
// exactly, so the lower-case name fails and is logged. The ASC half reads a light from a "Direct
// light" line followed by its position.
TEST_F(MeshTest, DirectionalLightsBecomeMeshPointsNamedByTenCharacters)
{
    ASSERT_EQ(Load("lamp.3ds", File3ds(std::vector<Chunk>{LightChunk("LampNumberOne", 1.0f, 2.0f, 3.0f)})), ERROR_NONE);
    VECTOR3 position;
    EXPECT_EQ(mesh->FindMeshPoint("LampNumber", &position), ERROR_NONE);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(mesh->FindMeshPoint("lampnumber", &position), ERROR_FAILED);
    EXPECT_TRUE(Logged("could not find mesh point 'lampnumber'"));

    const std::string text = "Named object: \"Lamp\"\nDirect light\nPosition:  X:4.0 Y:5.0 Z:6.0\n";
    ASSERT_EQ(Load("lamp.asc", text), ERROR_NONE);
    EXPECT_EQ(mesh->FindMeshPoint("Lamp", &position), ERROR_NONE);
    EXPECT_EQ(position.z, 6.0f);
}

// ".Asc" is accepted as ASC, so the extension is compared without regard to case. An unknown
// extension fails with ERROR_FILE and leaves no meshes.
TEST_F(MeshTest, TheFormatComesFromTheLastThreeLettersOfTheName)
{
    EXPECT_EQ(Load("tank.Asc", CubeAsc(Smoothing::NONE)), ERROR_NONE);
    EXPECT_EQ(FirstMesh().Vertices()->Count(), 36u);
    EXPECT_EQ(Load("tank.obj", CubeAsc(Smoothing::NONE)), ERROR_FILE);
    EXPECT_TRUE(Logged("unrecognized mesh file format '.obj'"));
    EXPECT_TRUE(mesh->Meshes().empty());
}

// Text with no main chunk is refused with a single error that names the file.
TEST_F(MeshTest, AFileWithoutTheMainChunkIsAFileErrorNamingIt)
{
    EXPECT_EQ(Load("plain.3ds", "this is no mesh at all"), ERROR_FILE);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("plain.3ds' is not a 3DS mesh file"), std::string::npos) << Errors()[0];
    EXPECT_TRUE(mesh->Meshes().empty());
}

// Both calls fail and log one error each, and no mesh is handed back. The content directory set
// here is popped at the end so later tests do not see it.
TEST_F(MeshTest, AFailedMeshStaysFailedInTheCache)
{
    WriteFile("broken.3ds", "XX nothing");
    ResourceManager::SetContentDirectory(directory.c_str());
    MasterMesh* loaded = nullptr;
    EXPECT_EQ(ResourceManager::LoadMesh("broken.3ds", &loaded), ERROR_FILE);
    EXPECT_EQ(ResourceManager::LoadMesh("broken.3ds", &loaded), ERROR_FILE);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(Errors().size(), 2u);
    ResourceManager::PopContentDirectory();
}

// Damaged chunk files: what lies within the chunks is kept, nothing is read outside them.
struct HostileCase {
    // vertices and indices are the counts expected in the one output mesh.
    const char* name;
    std::string bytes;
    std::uint32_t vertices;
    std::uint32_t indices;
};

class MeshHostileChunkTest : public MeshTest, public testing::WithParamInterface<HostileCase> {};

// Beyond the counts, every stored index must address an output vertex, and no error may be logged.
TEST_P(MeshHostileChunkTest, KeepsWhatTheChunksHold)
{
    ASSERT_EQ(Load("hostile.3ds", GetParam().bytes), ERROR_NONE);
    ASSERT_EQ(mesh->Meshes().size(), 1u);
    EXPECT_EQ(FirstMesh().Vertices()->Count(), GetParam().vertices);
    EXPECT_EQ(FirstMesh().Indices().size(), GetParam().indices);
    for (std::uint16_t index : FirstMesh().Indices()) EXPECT_LT(index, FirstMesh().Vertices()->Count());
    EXPECT_TRUE(Errors().empty());
}

// Three distinct, non-collinear positions, so any face over them has area.
const std::vector<Vertex> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Wraps the children in a triangle-mesh chunk inside an object named "Tri", using the same
// identifiers as ObjectChunk, in a whole file.
std::string TriMesh(const std::vector<Chunk>& children)
{
    Chunk trimesh(0x4100);
    for (const Chunk& child : children) trimesh.Add(child);
    return File3ds(std::vector<Chunk>{Chunk(0x4000).Text("Tri").Add(trimesh)});
}

// A face chunk with no material or smoothing children, since the object's other lists stay empty.
Chunk Faces(const std::vector<Face>& faces)
{
    FileObject object;
    object.faces = faces;
    return FaceChunk(object);
}

// In every case only the first face survives, or none. Its 3 corners address the output vertices,
// so a vertex count of 3 (or 0) shows that only vertices used by emitted faces are kept: in the
// last case 5 are stored but 3 are output.
INSTANTIATE_TEST_SUITE_P(
    Chunks, MeshHostileChunkTest,
    testing::Values(
        // A zero length would never move on: it ends its parent, and the faces after it are
        // never read.
        HostileCase{"LengthBelowSixEndsTheParent",
                    TriMesh({VertexChunk(kTriangle), Faces({{0, 1, 2}}), Chunk(0x4140).Length(0),
                             Faces({{0, 1, 2}, {0, 2, 1}})}), 3, 3},
        // The face chunk claims more than the object holds: it is read within the object.
        HostileCase{"ChildPastItsParentIsReadWithinIt",
                    TriMesh({VertexChunk(kTriangle), Faces({{0, 1, 2}}).Length(5000)}), 3, 3},
        // 100 vertices declared, 3 stored: 3 vertices, the rest never read.
        HostileCase{"CountsAreBoundByTheChunk",
                    TriMesh({Chunk(0x4110).U16(100).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0),
                             Faces({{0, 1, 2}, {0, 2, 50}})}), 3, 3},
        HostileCase{"CornersBeyondTheVerticesAreDropped", TriMesh({VertexChunk(kTriangle), Faces({{0, 1, 2}, {0, 1, 3}})}), 3, 3},
        // The second vertex chunk leaves two vertices: the face added before is dropped.
        HostileCase{"CornersAreCheckedAgainWhenEmitted",
                    TriMesh({VertexChunk(kTriangle), Faces({{0, 1, 2}}), VertexChunk({{0, 0, 0}, {1, 0, 0}})}), 0, 0},
        HostileCase{"NonFiniteCornersAreDropped",
                    TriMesh({VertexChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0},
                                          {3e38f, 3e38f, 0}}),
                             Faces({{0, 1, 2}, {0, 1, 3}, {0, 1, 4}})}), 3, 3}),
    [](const testing::TestParamInfo<HostileCase>& p) { return p.param.name; });

// The infinite vertex is left out of the bounds: the radius 2.0 comes from (2, 0, 0), and the
// extents are 2, 1 and 0.
TEST_F(MeshTest, BoundsSkipNonFiniteVertices)
{
    FileObject object{"Odd", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {std::numeric_limits<float>::infinity(), 0, 0}}, {{0, 1, 2}}, {}, {}};
    ASSERT_EQ(Load("odd.3ds", ObjectsFile({object})), ERROR_NONE);
    EXPECT_TRUE(Logged("radius: 2.0 (extents: 2.00 1.00 0.00)")) << asset_test::Lines().back();
    // Scaled past the float range along x, every vertex is left out.
    MATRIX44 huge(1.0f);
    // Scales x alone: the first transform moves (2, 0, 0) to 2e30, so the radius about the origin
    // is 2e30. The second transform takes it to 2e60, past the float range.
    huge.m[0][0] = 1e30f;
    mesh->Transform(huge);
    VECTOR4 bounds;
    mesh->GetBounds({0.0f, 0.0f, 0.0f}, &bounds);
    EXPECT_FLOAT_EQ(bounds.w, 2e30f);
    mesh->Transform(huge);
    mesh->GetBounds({0.0f, 0.0f, 0.0f}, &bounds);
    EXPECT_EQ(bounds.w, 1.0f);
    EXPECT_EQ(bounds.x, 0.0f);
}

// 21846 unsmoothed faces need 3 vertices each, 65538 in all. 65535 of them, the first 21845 faces,
// fit, so exactly one face is dropped, with one error naming the object.
TEST_F(MeshTest, VerticesBeyondSixteenBitIndicesAreDroppedWithOneError)
{
    FileObject object{"Huge", kTriangle, std::vector<Face>(21846, Face{0, 1, 2}), {}, {}};
    ASSERT_EQ(Load("huge.3ds", ObjectsFile({object})), ERROR_NONE);
    EXPECT_EQ(FirstMesh().Vertices()->Count(), 65535u);
    EXPECT_EQ(FirstMesh().Indices().size(), 65535u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("object 'Huge' needs more than 65536 vertices: 1 faces dropped"), std::string::npos);
}

// A 70-character name is stored as its first 63 characters. Both entries then give one material,
// and the full name still finds it. Faces 0 to 3 use that material and the other 8 faces the
// default, giving 2 groups.
TEST_F(MeshTest, LongMaterialNamesAreComparedAsStored)
{
    const std::string name(70, 'w');
    FileObject cube = Cube(Smoothing::NONE);
    cube.materials = {{name, {0, 1}}, {name, {2, 3}}};
    ASSERT_EQ(Load("cube.3ds", ObjectsFile({cube})), ERROR_NONE);
    ASSERT_EQ(mesh->Materials().size(), 2u);
    EXPECT_EQ(std::string(mesh->Materials()[1]->name), name.substr(0, 63));
    EXPECT_EQ(mesh->FindMaterial(name.c_str(), 0), mesh->Materials()[1]);
    EXPECT_EQ(FirstMesh().Groups().size(), 2u);
}

// --- ASC ------------------------------------------------------------------------------------

std::string Triangle(const std::string& vertexLine2, const std::string& faceLine = "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1")
{
    // One object of three vertices whose third vertex line, and optionally the face line, the
    // caller supplies.
    return "Named object: \"Tri\"\nTri-mesh, Vertices: 3     Faces: 1\n"
           "Vertex 0: X:0.0 Y:0.0 Z:0.0\nVertex 1: X:1.0 Y:0.0 Z:0.0\n" +
           vertexLine2 + "\n" + faceLine + "\n";
}

// Words such as FILENAME_PROMPT, ARG and COLOR are read as plain text. They become the object and
// material names, and the Z component they fill leaves the face intact, with no error.
TEST_F(MeshTest, ValueKeywordsInATextFileAreNeverEvaluated)
{
    const std::string text = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\nCOLOR(1, 2, 3) ARG(0)\n"
                             "Named object: \"FILENAME_PROMPT\"\nTri-mesh, Vertices: 3     Faces: 1\n"
                             "Vertex 0: X:0.0 Y:0.0 Z:0.0\nVertex 1: X:1.0 Y:0.0 Z:FILENAME_PROMPT\n"
                             "Vertex 2: X:0.0 Y:1.0 Z:0.0\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\n"
                             "Material:\"ARG(1)\"\nSmoothing:  ARG(2) 3\n";
    ASSERT_EQ(Load("keywords.asc", text), ERROR_NONE);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_STREQ(FirstMesh().Name(), "FILENAME_PROMPT");
    EXPECT_STREQ(mesh->Materials()[1]->name, "ARG(1)");
    EXPECT_EQ(FirstMesh().Indices().size(), 3u);
}

// "X: 1" with a space and an integer is read as the component's value, not as another vertex
// number, and vertex 1 is left unchanged.
TEST_F(MeshTest, AnIntegerAfterAComponentIsItsValueNotTheVertexNumber)
{
    ASSERT_EQ(Load("tri.asc", Triangle("Vertex 2: X: 1 Y: 2 Z: 3")), ERROR_NONE);
    ASSERT_EQ(FirstMesh().Vertices()->Count(), 3u);
    const VECTOR3 third = Position(FirstMesh(), 2);
    EXPECT_EQ(third.x, 1.0f);
    EXPECT_EQ(third.y, 2.0f);
    EXPECT_EQ(third.z, 3.0f);
    EXPECT_EQ(Position(FirstMesh(), 1).x, 1.0f);
}

struct RefusedCase {
    const char* name;
    std::string text;
    // A case with no error must log none; otherwise exactly one logged error must contain this
    // text.
    const char* error;  // the one error, or empty for none
    std::uint32_t indices;
};

class MeshRefusedNumberTest : public MeshTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(MeshRefusedNumberTest, NegativeAndHugeNumbersAreIgnored)
{
    ASSERT_EQ(Load("numbers.asc", GetParam().text), ERROR_NONE);
    if (GetParam().error[0] == '\0') {
        EXPECT_TRUE(Errors().empty());
    } else {
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(GetParam().error), std::string::npos) << Errors()[0];
    }
    ASSERT_EQ(mesh->Meshes().size(), 1u);
    EXPECT_EQ(FirstMesh().Indices().size(), GetParam().indices);
}

// The negative vertex, corner and face numbers are ignored silently, and the face then yields no
// indices. A negative smoothing value also gives no error, and the face keeps its 3 indices.
INSTANTIATE_TEST_SUITE_P(
    Asc, MeshRefusedNumberTest,
    testing::Values(
        RefusedCase{"HugeVertexCount", "Named object: \"Big\"\nTri-mesh, Vertices: 4000000000 Faces: 1\n",
                    "object 'Big' declares 4000000000 vertices, more than 65536", 0},
        RefusedCase{"FaceCountBeyondTheFile", "Named object: \"Big\"\nTri-mesh, Vertices: 3 Faces: 60000\n",
                    "object 'Big' declares 60000 faces, more than the file holds", 0},
        RefusedCase{"NegativeVertexNumber", Triangle("Vertex -1: X:5.0 Y:5.0 Z:5.0"), "", 0},
        RefusedCase{"NegativeCorner", Triangle("Vertex 2: X:0.0 Y:1.0 Z:0.0", "Face 0: A:0 B:-1 C:2"), "", 0},
        RefusedCase{"NegativeFaceNumber", Triangle("Vertex 2: X:0.0 Y:1.0 Z:0.0", "Face -1: A:0 B:1 C:2"), "", 0},
        RefusedCase{"NegativeSmoothing", Triangle("Vertex 2: X:0.0 Y:1.0 Z:0.0") + "Smoothing: -4 70\n", "", 3}),
    [](const testing::TestParamInfo<RefusedCase>& p) { return p.param.name; });

// The lamp keeps x = 1 although the later "Camera" object has its own position, so a position
// applies only to the light of its own object. "Late" and "Later" come outside the faces they
// would apply to: "Tri" keeps the default material, and "Other", with zero faces, has no groups.
TEST_F(MeshTest, TheCurrentFaceAndLightEndWithTheirObject)
{
    const std::string text = "Named object: \"Lamp\"\nDirect light\nPosition:  X:1.0 Y:2.0 Z:3.0\n"
                             "Named object: \"Camera\"\nPosition:  X:9.0 Y:9.0 Z:9.0\n" +
                             Triangle("Vertex 2: X:0.0 Y:1.0 Z:0.0") +
                             "Named object: \"Other\"\nMaterial:\"Late\"\nSmoothing: 2\n"
                             "Tri-mesh, Vertices: 0     Faces: 0\nMaterial:\"Later\"\n";
    ASSERT_EQ(Load("stale.asc", text), ERROR_NONE);
    VECTOR3 lamp;
    ASSERT_EQ(mesh->FindMeshPoint("Lamp", &lamp), ERROR_NONE);
    EXPECT_EQ(lamp.x, 1.0f);
    ASSERT_EQ(mesh->Meshes().size(), 2u);
    ASSERT_EQ(mesh->Meshes()[0]->Groups().size(), 1u);
    EXPECT_EQ(mesh->Meshes()[0]->Groups()[0].materialId, mesh->DefaultMaterial()->id);
    EXPECT_EQ(mesh->Meshes()[0]->Indices().size(), 3u);
    EXPECT_TRUE(mesh->Meshes()[1]->Groups().empty());
}

TEST_F(MeshTest, DegenerateFacesAreDropped)
{
    // The first face repeats corner 0. The second spans three points on the x axis, so it has no
    // area. Both give no indices.
    for (const char* face : {"Face 0: A:0 B:0 C:1", "Face 0: A:0 B:1 C:2"}) {
        ASSERT_EQ(Load("flat.asc", Triangle("Vertex 2: X:2.0 Y:0.0 Z:0.0", face)), ERROR_NONE);
        EXPECT_TRUE(FirstMesh().Indices().empty()) << face;
    }
}

} // namespace
