// The SHADOWMANAGER component through a recording renderer: its commands and properties,
// the blob geometry, and mesh objects laying blobs on a flat terrain.

#include "../assets/MeshFixtures.h"
#include "../terrain/TerrainFixture.h"
#include "assets/MeshObject.h"
#include "assets/Texture.h"
#include "render/Material.h"
#include "render/RecordingBackend.h"
#include "render/Renderer.h"
#include "render/ShadowManager.h"
#include "world/SceneNode.h"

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

} // namespace
