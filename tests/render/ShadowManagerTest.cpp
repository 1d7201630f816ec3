// The SHADOWMANAGER component through a recording renderer: its commands and properties,
// the blob geometry, and mesh objects laying blobs on a flat terrain.

#include "../assets/MeshFixtures.h"
#include "../terrain/TerrainFixture.h"
#include "assets/MeshObject.h"
#include "assets/Texture.h"
#include "render/Environment.h"
#include "render/Material.h"
#include "render/RecordingBackend.h"
#include "render/Renderer.h"
#include "render/ShadowManager.h"
#include "world/SceneNode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kGround = 100.0f;  // the flat terrain's height

std::vector<std::string>& ShadowLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// An engine with a recording RENDERER, a SHADOWMANAGER and a world allowing mesh objects
// (and terrains unless a test says otherwise), its content directory a scratch directory
// holding the unit cube mesh and a flat heightmap.
class ShadowManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ShadowLog().clear();
        directory = std::filesystem::temp_directory_path() /
                    ("vek_shadow_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        std::ofstream(directory / "cube.3ds", std::ios::binary)
            << mesh_fixture::ObjectsFile({mesh_fixture::Cube(mesh_fixture::Smoothing::NONE)});
        Texture flat = MakeHeightmap(64, 64, [](std::uint32_t, std::uint32_t) { return 100; });
        ASSERT_EQ(ImageFile::WriteBMP(flat, (directory / "flat.bmp").c_str()), ERROR_NONE);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback([](const char* text) { ShadowLog().emplace_back(text); });
        engine->SetComponentFactory(RENDERER, [](void*) -> EngineComponent* {
            return new Renderer(nullptr, new RecordingBackend());
        });
        renderer = static_cast<Renderer*>(engine->CreateComponent(RENDERER, nullptr));
        ASSERT_NE(renderer, nullptr);
        engine->SetContentDirectory(directory.c_str());
        world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
        ASSERT_NE(world, nullptr);
        manager = static_cast<ShadowManager*>(engine->CreateComponent(SHADOWMANAGER, nullptr));
        ASSERT_NE(manager, nullptr);
    }

    void TearDown() override
    {
        VekEngine::DeleteInstance();
        ResourceManager::PopContentDirectory();
        ResourceManager::Cleanup();
        std::filesystem::remove_all(directory);
    }

    static ERROR_CODE Run(BaseClass* target, const std::string& text)
    {
        const std::string wrapped = "This(){" + text + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())), ERROR_NONE) << text;
        ERROR_CODE result = ERROR_NONE;
        for (Container<CommandTree>* node = script.Children()->First(); node != nullptr; node = node->next) {
            const ERROR_CODE code = target->ExecuteCommandTree(&node->item);
            if (code != ERROR_NONE) result = code;
        }
        return result;
    }

    static bool Logged(const std::string& text)
    {
        for (const std::string& line : ShadowLog()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // A flat terrain of height kGround over 0..100 on x and z.
    void AddFlatTerrain()
    {
        const int type = world->Repository().GetObjectTypeFromName("TerrainObject");
        Object* terrain = world->AddObject(type, nullptr);
        ASSERT_NE(terrain, nullptr);
        ASSERT_EQ(Run(terrain, "max_height = 255.0; GenerateFromHeightmap(\"flat.bmp\");"), ERROR_NONE);
    }

    // A shadow-casting cube mesh object at position with the script's settings.
    MeshObject* AddCube(const VECTOR3& position, const std::string& settings = "")
    {
        const int type = world->Repository().GetObjectTypeFromName("MeshObject");
        auto* object = static_cast<MeshObject*>(world->AddObject(type, nullptr));
        if (object == nullptr) return nullptr;
        char place[96];
        std::snprintf(place, sizeof place, "SetPosition(VECTOR(%g, %g, %g)); ", position.x, position.y, position.z);
        EXPECT_EQ(Run(object, std::string(place) + "LoadMesh(\"cube.3ds\"); SetFlag(HAS_SHADOW, TRUE); " + settings),
                  ERROR_NONE);
        return object;
    }

    // The world updates, collects and draws its objects, then the manager lays its shadows.
    void DrawFrame()
    {
        world->Update(0.01f);
        world->Draw(renderer);
        manager->Draw(renderer);
    }

    VECTOR3 BlobVertex(std::uint32_t index) const
    {
        const float* p = manager->BlobGeometry()->vertexArray->GetPosition(index);
        return {p[0], p[1], p[2]};
    }

    std::filesystem::path directory;
    VekEngine* engine = nullptr;
    Renderer* renderer = nullptr;
    World* world = nullptr;
    ShadowManager* manager = nullptr;
};

void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST_F(ShadowManagerTest, StartsWithNeitherMethodAndTheDefaultProperties)
{
    EXPECT_STREQ(manager->ClassName(), "ShadowManager");
    EXPECT_FALSE(manager->UsesBlobs());
    EXPECT_FALSE(manager->UsesStencil());
    EXPECT_EQ(manager->ShadowLength(), 100.0f);
    EXPECT_EQ(manager->ShadowOpacity(), 0.5f);
    ASSERT_EQ(Run(manager, "shadow_length = 40.0; shadow_opacity = 0.25; BlobShadowMaterial(){ shininess = 3.0; }"),
              ERROR_NONE);
    EXPECT_EQ(manager->ShadowLength(), 40.0f);
    EXPECT_EQ(manager->ShadowOpacity(), 0.25f);
    EXPECT_EQ(manager->BlobMaterial(), nullptr);
}

TEST_F(ShadowManagerTest, StencilShadowsWithoutAStencilBufferAreRefusedAndBlobsStay)
{
    ASSERT_EQ(renderer->HasStencilBuffer(), 0);
    ASSERT_EQ(Run(manager, "UseBlobShadows(); UseStencilShadows();"), ERROR_NONE);
    EXPECT_TRUE(Logged("SHADOWMANAGER cannot do stencil shadows (requires a renderer with a stencil buffer)\n"));
    EXPECT_FALSE(manager->UsesStencil());
    EXPECT_TRUE(manager->UsesBlobs());
}

TEST_F(ShadowManagerTest, EachUseOfBlobShadowsMakesANewMultiplyingMaterial)
{
    ASSERT_EQ(Run(manager, "UseBlobShadows(); BlobShadowMaterial(){ shininess = 3.0; }"), ERROR_NONE);
    Material* first = manager->BlobMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->shininess, 3.0f);
    EXPECT_EQ(first->renderFlags, RenderFlags::Z_READ | RenderFlags::ALPHABLEND);
    EXPECT_EQ(first->sourceBlend, BlendModes::ZERO);
    EXPECT_EQ(first->destinationBlend, BlendModes::INVSRCCOLOR);
    ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
    EXPECT_NE(manager->BlobMaterial(), first);
    EXPECT_EQ(manager->BlobMaterial()->shininess, Material().shininess);
}

TEST_F(ShadowManagerTest, ABlobFollowsRotationAndScaleAndLiesJustAboveTheGround)
{
    ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
    // A quarter turn about y, doubled, at (10, 50, 20): object x runs along world -z.
    MATRIX44 placement = RotationAboutAxis({0.0f, 1.0f, 0.0f}, 1.5707964f);
    for (auto& row : placement.m) for (int c = 0; c < 3; ++c) row[c] *= 2.0f;
    placement.m[3][0] = 10.0f;
    placement.m[3][1] = 50.0f;
    placement.m[3][2] = 20.0f;
    manager->AddBlobShadow(placement, {1.0f, 7.0f, 3.0f}, {0.0f, 4.0f, 0.0f}, 1.0f);
    ASSERT_EQ(manager->BlobCount(), 1u);
    const VECTOR3 corners[4] = {{-1.0f, 0.0f, 3.0f}, {1.0f, 0.0f, 3.0f}, {1.0f, 0.0f, -3.0f}, {-1.0f, 0.0f, -3.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        VECTOR3 expected = placement.TransformPoint(corners[i]);
        expected.y = 4.025f;
        ExpectNear(BlobVertex(i), expected, "corner");
    }
    const std::uint16_t* indices = manager->BlobGeometry()->indices;
    EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(manager->BlobGeometry()->primitiveCount, 2u);
}

TEST_F(ShadowManagerTest, FlatBlobsAndBlobsBeyondTheFrameAreSkipped)
{
    ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
    for (const VECTOR3& flat : {VECTOR3(0.0f, 1.0f, 1.0f), VECTOR3(1.0f, 1.0f, 5e-6f)})
        manager->AddBlobShadow(MATRIX44(1.0f), flat, {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(manager->BlobCount(), 0u);
    for (std::uint32_t i = 0; i <= ShadowManager::kBlobCapacity; ++i)
        manager->AddBlobShadow(MATRIX44(1.0f), {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(manager->BlobCount(), ShadowManager::kBlobCapacity);
    EXPECT_EQ(manager->BlobGeometry()->indexCount, ShadowManager::kBlobCapacity * 6);
    EXPECT_EQ(IsDrawable(manager->BlobGeometry()), 1);
}

TEST_F(ShadowManagerTest, AMeshOverTerrainLaysOneScaledBlobOnTheGroundFirstAmongTheTransparent)
{
    ASSERT_EQ(Run(world, "AllowObjectType(TerrainObject); AllowObjectType(MeshObject);"), ERROR_NONE);
    AddFlatTerrain();
    ASSERT_NE(AddCube({30.0f, 130.0f, 40.0f}, "blob_scale = 1.5;"), nullptr);
    ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
    DrawFrame();
    ASSERT_EQ(manager->BlobCount(), 1u);
    ExpectNear(BlobVertex(0), {28.5f, kGround + 0.025f, 41.5f}, "first corner");
    ExpectNear(BlobVertex(2), {31.5f, kGround + 0.025f, 38.5f}, "third corner");
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_TRANSPARENT), 1);
    // The next frame starts empty: no blob accumulates.
    DrawFrame();
    EXPECT_EQ(manager->BlobCount(), 1u);
}

TEST_F(ShadowManagerTest, BlobsShowOnlyNearerThanSeventyFiveRadii)
{
    ASSERT_EQ(Run(world, "AllowObjectType(TerrainObject); AllowObjectType(MeshObject);"), ERROR_NONE);
    AddFlatTerrain();
    MeshObject* cube = AddCube({30.0f, 130.0f, 40.0f});
    ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
    const float limit = cube->GetExtents()->w * MeshObject::kBlobRangeFactor;
    for (const auto& [distance, blobs] : {std::pair{limit * 0.99f, 1u}, std::pair{limit, 0u}}) {
        ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
        cube->SetViewDistance(distance);
        cube->CreateShadow(manager, SHADOW_BLOB);
        EXPECT_EQ(manager->BlobCount(), blobs) << distance;
    }
}

// Without a terrain type in the world the terrain bit is 0, which a line test takes for any
// type: the line would stop on the sphere of the cube below and lay a blob on it.
TEST_F(ShadowManagerTest, WithoutATerrainTypeNoBlobLandsOnOtherObjects)
{
    ASSERT_EQ(Run(world, "AllowObjectType(MeshObject);"), ERROR_NONE);
    ASSERT_NE(AddCube({30.0f, 100.0f, 40.0f}), nullptr);
    ASSERT_NE(AddCube({30.0f, 130.0f, 40.0f}), nullptr);
    ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
    DrawFrame();
    EXPECT_EQ(manager->BlobCount(), 0u);
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_TRANSPARENT), 0);
}

// The blob material without a texture would darken a solid square: the shipped default
// texture is loaded from the content directory at the first blob drawn.
TEST_F(ShadowManagerTest, ABlobMaterialWithoutATextureGetsTheShippedDefault)
{
    std::filesystem::copy_file(std::filesystem::path(VEK_CONTENT_DIR) / "samples" / ShadowManager::kDefaultBlobTexture,
                               directory / ShadowManager::kDefaultBlobTexture);
    ASSERT_EQ(Run(world, "AllowObjectType(TerrainObject); AllowObjectType(MeshObject);"), ERROR_NONE);
    AddFlatTerrain();
    ASSERT_NE(AddCube({30.0f, 130.0f, 40.0f}), nullptr);
    ASSERT_EQ(Run(manager, "UseBlobShadows();"), ERROR_NONE);
    EXPECT_EQ(manager->BlobMaterial()->layers[0].texture, nullptr);
    DrawFrame();
    const Texture* texture = manager->BlobMaterial()->layers[0].texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 64u);
    // Dark (no change to the frame) at the corners, lighter (darkening) in the middle.
    EXPECT_EQ(texture->pixels[0], 0);
    EXPECT_GT(texture->pixels[(32 * 64 + 32) * 4], 100);
}

// --- Stencil shadow volumes -----------------------------------------------------------------

// The same engine, its renderer reporting an 8-bit stencil buffer and its world lit by an
// infinite light from up and to the side.
class StencilShadowTest : public ShadowManagerTest {
protected:
    void SetUp() override
    {
        ShadowManagerTest::SetUp();
        renderer->SetDeviceCapabilities(8, 1, 3000);
        ASSERT_EQ(Run(world, "AllowObjectType(MeshObject);"), ERROR_NONE);
        InfiniteLightSource* light = world->GetEnvironment()->AddInfiniteLightSource();
        ASSERT_EQ(light->SetPosition({-2.0f, 10.0f, -1.0f}), ERROR_NONE);
        ASSERT_EQ(Run(manager, "UseStencilShadows();"), ERROR_NONE);
        ASSERT_TRUE(manager->UsesStencil());
        backend()->TakeCalls();
    }

    RecordingBackend* backend() const { return static_cast<RecordingBackend*>(renderer->Backend()); }

    // The stencil modes, stage-0 textures and draws a frame sends to the device after the
    // scene's last mesh draw: the shadow bucket.
    std::vector<std::string> StencilFrame()
    {
        engine->Update(0.02f);
        const std::vector<std::string> all = backend()->TakeCalls();
        std::size_t first = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind("drawStaticPrimitives", 0) == 0) first = i + 1;
        std::vector<std::string> calls;
        for (std::size_t i = first; i < all.size(); ++i) {
            const std::string& call = all[i];
            if (call.rfind("setStencilMode", 0) == 0 || call.rfind("draw", 0) == 0 ||
                call.rfind("bindTexture(0", 0) == 0)
                calls.push_back(call);
        }
        return calls;
    }

    static std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0) kept.push_back(call);
        return kept;
    }
};

// The fixture's cube keeps its sides apart (no shared vertices), so each of the three sides
// facing the light gives all its edges: 18 edges, 36 side triangles per volume. Each
// object's volume must still hold them when the shadow bucket is drawn after the scene.
TEST_F(StencilShadowTest, EachCubesVolumeSurvivesToTheBucketDrawInIncrementDecrementDarkenOrder)
{
    ASSERT_NE(AddCube({0.0f, 0.0f, 0.0f}), nullptr);
    ASSERT_NE(AddCube({5.0f, 0.0f, 0.0f}), nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<std::string> calls = StencilFrame();
        const std::string volume = "drawDynamicPrimitives(36 from 0, pass 0)";
        const std::string quad = "drawDynamicPrimitives(2 from 0, pass 0)";
        std::vector<std::string> order;
        for (const std::string& call : calls)
            if (call.rfind("setStencilMode", 0) == 0 || call.rfind("draw", 0) == 0) order.push_back(call);
        EXPECT_EQ(order, (std::vector<std::string>{"setStencilMode(1)", volume, "setStencilMode(2)", volume,
                                                   "setStencilMode(1)", volume, "setStencilMode(2)", volume,
                                                   "setStencilMode(3)", quad}))
            << "frame " << frame;
    }
    EXPECT_EQ(manager->VolumePoolSize(), 2u);
}

TEST_F(StencilShadowTest, StencilShadowsClearTheStencilBufferEveryFrame)
{
    ASSERT_NE(AddCube({0.0f, 0.0f, 0.0f}), nullptr);
    engine->Update(0.02f);
    const std::vector<std::string> calls = backend()->TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ClearBuffers(0, 1, 1)"), calls.end());
}

// Without a WINDOW the darkening quad covers the renderer's own surface.
TEST_F(StencilShadowTest, WithoutAWindowTheDarkeningQuadCoversTheDisplaySize)
{
    const DisplaySettings& display = renderer->GetDisplaySettings();
    const float* corner = manager->DarkeningQuad()->vertexArray->GetTransformedPosition(2);
    EXPECT_EQ(corner[0], static_cast<float>(display.width));
    EXPECT_EQ(corner[1], static_cast<float>(display.height));
    EXPECT_GT(corner[0], 0.0f);
    manager->WindowResized(320, 200);
    EXPECT_EQ(corner[0], 320.0f);
    EXPECT_EQ(corner[3], 1.0f);
}

// The darkening quad must not be modulated by the texture the scene's last material bound.
TEST_F(StencilShadowTest, TheShadowPassesDrawWithoutATexture)
{
    ASSERT_NE(AddCube({0.0f, 0.0f, 0.0f}), nullptr);
    Texture* texture = nullptr;
    Texture picture = MakeHeightmap(4, 4, [](std::uint32_t, std::uint32_t) { return 200; });
    ASSERT_EQ(ImageFile::WriteBMP(picture, (directory / "wood.bmp").c_str()), ERROR_NONE);
    ASSERT_EQ(ResourceManager::LoadTexture("wood.bmp", &texture, 0, 1), ERROR_NONE);
    auto* cube = static_cast<MeshObject*>(AddCube({5.0f, 0.0f, 0.0f}));
    cube->Materials().front()->layers[0].texture = texture;
    const std::vector<std::string> calls = StencilFrame();
    ASSERT_FALSE(calls.empty());
    const auto firstDraw = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("draw", 0) == 0;
    });
    EXPECT_EQ(Only(std::vector<std::string>(calls.begin(), firstDraw), "bindTexture(0"),
              std::vector<std::string>{"bindTexture(0, none)"});
    EXPECT_EQ(Only(calls, "bindTexture(0").size(), 1u);
}

// Separate upward triangles in a row along x; triangle t's third vertex is shared with the
// next one's first when shared is set, giving them a common edge only when both face up.
std::unique_ptr<VertexArray> UpwardTriangles(std::uint32_t count, std::vector<std::uint16_t>* indices)
{
    std::unique_ptr<VertexArray> vertices;
    CreateVertexArray(vertices, "VERTEX3D1", VertexFlags::POSITION);
    vertices->Allocate(count * 3);
    indices->resize(std::size_t{count} * 3);
    for (std::uint32_t t = 0; t < count; ++t) {
        const float x = static_cast<float>(t % 100);
        const float z = static_cast<float>(t / 100);
        vertices->SetPosition(3 * t, {x, 0.0f, z});
        vertices->SetPosition(3 * t + 1, {x, 0.0f, z + 0.5f});
        vertices->SetPosition(3 * t + 2, {x + 0.5f, 0.0f, z});
        for (std::uint32_t i = 0; i < 3; ++i) (*indices)[3 * t + i] = static_cast<std::uint16_t>(3 * t + i);
    }
    return vertices;
}

LightRecord LightFromAbove()
{
    LightRecord light;
    light.direction = {0.0f, 1.0f, 0.0f};
    return light;
}

TEST_F(StencilShadowTest, SharedEdgesOfFacingTrianglesCancelAndASingleTriangleGivesThree)
{
    // The unit square as two facing triangles sharing the diagonal 0-2, drawn 0 1 2, 0 2 3.
    std::unique_ptr<VertexArray> square;
    ASSERT_EQ(CreateVertexArray(square, "VERTEX3D1", VertexFlags::POSITION), ERROR_NONE);
    square->Allocate(4);
    const VECTOR3 corners[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) square->SetPosition(i, corners[i]);
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    manager->BeginShadowVolume(LightFromAbove(), MATRIX44(1.0f));
    manager->AddShadowVolume(square.get(), indices, 0, 2);
    EXPECT_EQ(manager->StagedIndexCount(), 4u * 6u);
    manager->BeginShadowVolume(LightFromAbove(), MATRIX44(1.0f));
    manager->AddShadowVolume(square.get(), indices, 3, 1);
    EXPECT_EQ(manager->StagedIndexCount(), 3u * 6u);
    // Lit from below nothing faces the light: no volume.
    LightRecord below;
    below.direction = {0.0f, -1.0f, 0.0f};
    manager->BeginShadowVolume(below, MATRIX44(1.0f));
    manager->AddShadowVolume(square.get(), indices, 0, 2);
    EXPECT_EQ(manager->StagedIndexCount(), 0u);
}

// 4000 separate facing triangles have 12000 silhouette edges, far beyond one volume: the
// object casts none, and no edge is skipped to make it fit.
TEST_F(StencilShadowTest, ASilhouetteBeyondTheVolumesCapacityGivesNoVolume)
{
    std::vector<std::uint16_t> indices;
    std::unique_ptr<VertexArray> many = UpwardTriangles(4000, &indices);
    manager->BeginShadowVolume(LightFromAbove(), MATRIX44(1.0f));
    manager->AddShadowVolume(many.get(), indices.data(), 0, 4000);
    EXPECT_TRUE(manager->VolumeOverflowed());
    std::vector<std::uint16_t> fewIndices;
    std::unique_ptr<VertexArray> few = UpwardTriangles(1250, &fewIndices);
    manager->BeginShadowVolume(LightFromAbove(), MATRIX44(1.0f));
    manager->AddShadowVolume(few.get(), fewIndices.data(), 0, 1250);
    EXPECT_FALSE(manager->VolumeOverflowed());
    EXPECT_EQ(manager->StagedIndexCount(), 3750u * 6u);
}

} // namespace
