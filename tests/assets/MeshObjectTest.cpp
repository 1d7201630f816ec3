/*
 * Drives MeshObject through an engine whose renderer records submissions instead of drawing. The
 * MeshObjectTest fixture writes three meshes, creates the engine, a renderer and a world, and
 * allows mesh objects. Each test adds objects and sends them script commands through Run. The
 * tests read back materials, level-of-detail meshes, scaling, mesh points, the bounding sphere and
 * line hits, and they count what Draw submits with SubmissionsAt. The fixture's two "cube.3ds"
 * users share one loaded master mesh, so changes made through one object show in the other.
 */
#include "MeshReaderTestSupport.h"
#include "assets/MeshObject.h"
#include "host/VekEngine.h"
#include "render/Material.h"
#include "render/RecordingBackend.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "world/ObjectRepository.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <cmath>

namespace {

using asset_test::MeshTest;
using namespace mesh_fixture;

// An engine with a recording RENDERER and a world that allows mesh objects, its content
// directory the test's scratch directory holding three meshes: a cube with three material
// groups, a cube with one, and the sample crate with its mesh point.
class MeshObjectTest : public MeshTest {
protected:
    // The engine's log lines are captured into Lines like the reader's. The world is created only
    // after the content directory is set, and the captured lines are cleared last, so setup
    // messages never reach a test.
    void SetUp() override
    {
        MeshTest::SetUp();
        FileObject three = Cube(Smoothing::PER_SIDE);
        three.materials = {{"Wood", {0, 1, 2, 3, 4, 5}}, {"Metal", {6, 7, 8, 9}}};
        WriteFile("cube.3ds", ObjectsFile({three}));
        WriteFile("low.3ds", ObjectsFile({Cube(Smoothing::NONE, "Low")}));
        WriteFile("crate.3ds", File3ds({ObjectChunk(Cube(Smoothing::NONE)), LightChunk("Top", 0.0f, 1.5f, 0.0f)}));
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback([](const char* text) { asset_test::Lines().emplace_back(text); });
        engine->SetComponentFactory(RENDERER, [](void*) -> EngineComponent* {
            // Each renderer the engine asks for gets a new RecordingBackend, which records
            // submissions instead of drawing them.
            return new Renderer(nullptr, new RecordingBackend());
        });
        renderer = static_cast<Renderer*>(engine->CreateComponent(RENDERER, nullptr));
        ASSERT_NE(renderer, nullptr);
        engine->SetContentDirectory(directory.c_str());
        world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(Run(world, "AllowObjectType(MeshObject);"), ERROR_NONE);
        asset_test::Lines().clear();
    }

    // The instance is deleted before the content directory is popped and the base fixture is torn
    // down.
    void TearDown() override
    {
        VekEngine::DeleteInstance();
        ResourceManager::PopContentDirectory();
        MeshTest::TearDown();
    }

    // Runs each command of text on target; the last error any of them returned.
    static ERROR_CODE Run(BaseClass* target, const std::string& text)
    {
        // The commands are wrapped as the body of one block, so their parse gives one child per
        // command, and each child is executed on target in turn.
        const std::string wrapped = "This(){" + text + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())), ERROR_NONE) << text;
        ERROR_CODE result = ERROR_NONE;
        for (Container<CommandTree>* node = script.Children()->First(); node != nullptr; node = node->next) {
            const ERROR_CODE code = target->ExecuteCommandTree(&node->item);
            // A later success does not clear an earlier failure: the result stays ERROR_NONE only
            // if every command succeeds.
            if (code != ERROR_NONE) result = code;
        }
        return result;
    }

    MeshObject* AddMeshObject(const std::string& script = "")
    {
        // The type is looked up by name, and the object is null if the world refuses it. The
        // script's result is kept in lastResult.
        const int type = world->Repository().GetObjectTypeFromName("MeshObject");
        auto* object = static_cast<MeshObject*>(world->AddObject(type, nullptr));
        if (object != nullptr && !script.empty()) lastResult = Run(object, script);
        return object;
    }

    // How many submissions drawing the object at the view distance adds to its bucket.
    int SubmissionsAt(MeshObject* object, float distance)
    {
        // Only the opaque bucket is compared before and after, so the count is the number of
        // opaque submissions this one Draw adds.
        const int before = renderer->BucketSize(RENDERBUCKET_OPAQUE);
        object->SetViewDistance(distance);
        object->Draw(renderer);
        return renderer->BucketSize(RENDERBUCKET_OPAQUE) - before;
    }

    static float Radius(MeshObject* object) { return object->GetSceneNode()->GetBoundingVolume().Radius(); }

    VekEngine* engine = nullptr;
    Renderer* renderer = nullptr;
    World* world = nullptr;
    ERROR_CODE lastResult = ERROR_NONE;
};

// Without a mesh the object is still visible, lit and collidable, with a sphere volume. Its extent
// w is 1.0, and drawing it submits nothing.
TEST_F(MeshObjectTest, ActivationMakesAVisibleLitCollidableSphere)
{
    MeshObject* object = AddMeshObject("blob_scale = 2.5;");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->HasFlag(VISIBLE | REQUIRES_LIGHTING | COLLIDABLE));
    EXPECT_EQ(object->GetSceneNode()->GetBoundingVolume().Type(), BOUNDING_SPHERE);
    EXPECT_EQ(object->BlobScale(), 2.5f);
    EXPECT_EQ(object->GetExtents()->w, 1.0f);
    EXPECT_EQ(SubmissionsAt(object, 1.0f), 0);
}

// The object uses the master mesh's own material list and takes the mesh as its shadow mesh. The
// unit cube gives an x extent of 1 and a sphere of radius √3. Its three material groups (default,
// Wood, Metal) give 3 submissions.
TEST_F(MeshObjectTest, LoadingAMeshSharesItsMaterialsAndSizesTheSphere)
{
    MeshObject* object = AddMeshObject("LoadMesh(\"cube.3ds\");");
    ASSERT_NE(object->GetMesh(), nullptr);
    EXPECT_EQ(object->Materials(), object->GetMesh()->Materials());
    EXPECT_EQ(object->GetShadowMesh(), object->GetMesh());
    EXPECT_FLOAT_EQ(object->GetExtents()->x, 1.0f);
    EXPECT_FLOAT_EQ(Radius(object), std::sqrt(3.0f));
    EXPECT_EQ(SubmissionsAt(object, 1.0f), 3);
}

TEST_F(MeshObjectTest, WrongValueKindsAreInvalidArguments)
{
    MeshObject* object = AddMeshObject();
    for (const char* command : {"LoadMesh(3);", "ScaleMesh(2);", "LoadLOD(0, 50, \"low.3ds\");"}) {
        asset_test::Lines().clear();
        EXPECT_EQ(Run(object, command), ERROR_INVALID_ARGUMENT) << command;
        // The keyword is the command text before '(', the name the logged message must contain.
        const std::string keyword = std::string(command).substr(0, std::string(command).find('('));
        EXPECT_TRUE(Logged("invalid argument MeshObject: '" + keyword + "'")) << command;
    }
}

// Without a mesh, scaling and material blocks succeed silently, but GetMeshPoint fails and logs
// why.
TEST_F(MeshObjectTest, CommandsThatNeedAMeshDoNothingWithoutOne)
{
    MeshObject* object = AddMeshObject();
    EXPECT_EQ(Run(object, "ScaleMesh(2.0); Material(){ shininess = 5.0; } MaterialCopy(\"Wood\"){ shininess = 5.0; }"),
              ERROR_NONE);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Run(object, "GetMeshPoint(\"Top\", 0);"), ERROR_FAILED);
    EXPECT_TRUE(Logged("cannot get meshpoint 'Top', there is no mesh"));
}

// Only levels 0 and 1 exist. LODMaterial with an out-of-range level returns ERROR_NONE yet leaves
// level 0's default material unchanged.
TEST_F(MeshObjectTest, LevelsOutsideZeroAndOneAreRefused)
{
    MeshObject* object = AddMeshObject("LoadMesh(\"cube.3ds\"); LoadLOD(0, 50.0, \"low.3ds\");");
    for (const int level : {-1, 2}) {
        asset_test::Lines().clear();
        EXPECT_EQ(Run(object, "LoadLOD(" + std::to_string(level) + ", 10.0, \"low.3ds\");"), ERROR_FAILED);
        EXPECT_TRUE(Logged("invalid LOD level " + std::to_string(level)));
    }
    const float before = object->Lod(0).mesh->DefaultMaterial()->shininess;
    EXPECT_EQ(Run(object, "LODMaterial(-1){ shininess = 3.0; } LODMaterial(2){ shininess = 3.0; }"), ERROR_NONE);
    EXPECT_EQ(object->Lod(0).mesh->DefaultMaterial()->shininess, before);
    EXPECT_EQ(Run(object, "LODMaterial(0){ shininess = 3.0; }"), ERROR_NONE);
    EXPECT_EQ(object->Lod(0).mesh->DefaultMaterial()->shininess, 3.0f);
}

// At 10 the main cube's 3 groups are drawn, and at 100 the single group of low.3ds. Past 200 the
// level with an empty name draws nothing, and 200 becomes the clip distance.
TEST_F(MeshObjectTest, LevelsOfDetailFollowTheViewDistance)
{
    MeshObject* object =
        AddMeshObject("LoadMesh(\"cube.3ds\"); LoadLOD(0, 50.0, \"low.3ds\"); LoadLOD(1, 200.0, \"\");");
    ASSERT_EQ(lastResult, ERROR_NONE);
    EXPECT_EQ(SubmissionsAt(object, 10.0f), 3);
    EXPECT_EQ(SubmissionsAt(object, 100.0f), 1);
    EXPECT_EQ(SubmissionsAt(object, 300.0f), 0);
    EXPECT_EQ(object->GetSceneNode()->GetBoundingVolume().ClipDistance(), 200.0f);
    // A level-2 distance below level 1's is never chosen.
    Run(object, "LoadLOD(1, 20.0, \"cube.3ds\");");
    EXPECT_EQ(SubmissionsAt(object, 100.0f), 1);
}

// "wood" finds "Wood" and changes the shared material, which the second object sees. MaterialCopy
// gives the first object a private material with the same id. A second MaterialCopy of the same
// name reuses that copy, and MaterialCopy with no name copies the default at index 0.
TEST_F(MeshObjectTest, MaterialChangesTheSharedMaterialAndMaterialCopyAPrivateOne)
{
    MeshObject* first = AddMeshObject("LoadMesh(\"cube.3ds\");");
    MeshObject* second = AddMeshObject("LoadMesh(\"cube.3ds\");");
    MasterMesh* master = first->GetMesh();
    Run(first, "Material(\"wood\"){ shininess = 7.0; }");
    EXPECT_EQ(second->Materials()[1]->shininess, 7.0f);

    Run(first, "MaterialCopy(\"Wood\"){ shininess = 9.0; }");
    Material* copy = first->Materials()[1];
    EXPECT_NE(copy, master->Materials()[1]);
    EXPECT_EQ(copy->id, master->Materials()[1]->id);
    EXPECT_EQ(copy->shininess, 9.0f);
    EXPECT_EQ(second->Materials()[1]->shininess, 7.0f);
    Run(first, "MaterialCopy(\"Wood\"){ shininess = 11.0; }");
    EXPECT_EQ(first->Materials()[1], copy);
    EXPECT_EQ(copy->shininess, 11.0f);

    Run(first, "MaterialCopy(){ shininess = 2.0; }");
    EXPECT_NE(first->Materials()[0], master->DefaultMaterial());
    EXPECT_EQ(first->Materials()[0]->shininess, 2.0f);
    EXPECT_NE(master->DefaultMaterial()->shininess, 2.0f);
}

// The master mesh is shared, so scaling through first reshapes second's mesh too: a corner moves
// to length 2√3. The vector scale applies on top of the first scale, so the y extent becomes 2 × 3
// = 6.
TEST_F(MeshObjectTest, ScaleMeshReshapesEveryUserAndResizesTheSphere)
{
    MeshObject* first = AddMeshObject("LoadMesh(\"cube.3ds\");");
    MeshObject* second = AddMeshObject("LoadMesh(\"cube.3ds\");");
    EXPECT_EQ(Run(first, "ScaleMesh(2.0);"), ERROR_NONE);
    EXPECT_EQ(second->GetMesh(), first->GetMesh());
    EXPECT_FLOAT_EQ(Position(*first->GetMesh()->Meshes()[0], 0).Length(), 2.0f * std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(first->GetExtents()->x, 2.0f);
    EXPECT_FLOAT_EQ(Radius(first), 2.0f * std::sqrt(3.0f));
    EXPECT_EQ(Run(first, "ScaleMesh(VECTOR(1.0, 3.0, 1.0));"), ERROR_NONE);
    EXPECT_FLOAT_EQ(first->GetExtents()->y, 6.0f);
}

// The point is written into engine variable 2 as a vector. The name matches case exactly: a name
// that is not found still returns ERROR_NONE, but it logs and sets y to 0.
TEST_F(MeshObjectTest, MeshPointsGoIntoHostVariables)
{
    MeshObject* object = AddMeshObject("LoadMesh(\"crate.3ds\");");
    EXPECT_EQ(Run(object, "GetMeshPoint(\"Top\", 2);"), ERROR_NONE);
    const VALUE* variable = engine->GetVariable(2);
    EXPECT_EQ(variable->kind, VALUE_VECTOR);
    EXPECT_EQ(variable->vector.y, 1.5f);
    EXPECT_EQ(Run(object, "GetMeshPoint(\"top\", 2);"), ERROR_NONE);
    EXPECT_EQ(variable->vector.y, 0.0f);
    EXPECT_TRUE(Logged("could not find mesh point 'top'"));
}

// A vertical line through the origin meets the sphere of radius √3 at y = √3. The line at x = 5
// passes outside it and misses.
TEST_F(MeshObjectTest, LinesHitTheBoundingSphere)
{
    MeshObject* object = AddMeshObject("LoadMesh(\"cube.3ds\");");
    VECTOR3 hit{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(object->TestLine({0.0f, 10.0f, 0.0f}, {0.0f, -10.0f, 0.0f}, &hit), 1);
    EXPECT_NEAR(hit.y, std::sqrt(3.0f), 1e-4f);
    EXPECT_EQ(object->TestLine({5.0f, 10.0f, 0.0f}, {5.0f, -10.0f, 0.0f}, &hit), 0);
}

// The clone shares the master mesh, its level-0 mesh and the shared default material. It copies
// the extents and radius, which were already scaled by 2, and gets its own copy of the private
// Metal material with the same shininess.
TEST_F(MeshObjectTest, AClonedObjectHasTheMeshItsLevelsAndItsOwnCopies)
{
    MeshObject* source = AddMeshObject(
        "LoadMesh(\"cube.3ds\"); LoadLOD(0, 50.0, \"low.3ds\"); ScaleMesh(2.0); MaterialCopy(\"Metal\"){ shininess = 4.0; }");
    auto* clone = static_cast<MeshObject*>(world->Clone(source));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetMesh(), source->GetMesh());
    EXPECT_EQ(clone->Lod(0).mesh, source->Lod(0).mesh);
    EXPECT_EQ(clone->GetExtents()->w, source->GetExtents()->w);
    EXPECT_FLOAT_EQ(Radius(clone), Radius(source));
    EXPECT_EQ(clone->Materials()[0], source->Materials()[0]);
    EXPECT_NE(clone->Materials()[2], source->Materials()[2]);
    EXPECT_EQ(clone->Materials()[2]->shininess, 4.0f);
    EXPECT_EQ(SubmissionsAt(clone, 1.0f), 3);
}

} // namespace
