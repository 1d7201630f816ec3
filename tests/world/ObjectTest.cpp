/*
 * Tests objects driven by script: event handlers read from fixture scripts, events shared by
 * clones and lost on reuse, grounding by line tests, possession of the camera, input and interface
 * components, exposure to code, objects outside the scene and scattering by a density picture.
 * RunOn parses text into a CommandTree and executes it on one object directly. The three control
 * doubles append to one shared call list, which tests clear and then compare, checking both which
 * calls happened and their order.
 */
#include "WorldFixture.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "core/ContentDirectoryStack.h"
#include "core/Random.h"
#include "script/InputComponent.h"
#include "script/ResourceManager.h"
#include "world/Box.h"
#include "world/CameraComponent.h"
#include "world/Frustum.h"
#include "world/InterfaceComponent.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>

namespace {

ERROR_CODE RunOn(Object* object, const char* text)
{
    CommandTree command;
    // The parse result is only checked: a failed parse is reported and the tree is still executed.
    EXPECT_EQ(command.Parse(text, static_cast<int>(std::strlen(text))), ERROR_NONE) << text;
    return object->ExecuteCommandTree(&command);
}

// Scripts the objects load come from the fixtures directory.
class ObjectScriptTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Pushing the fixtures directory lets names like first_event.vek resolve; TearDown clears
        // the stack and cleans up ResourceManager so loaded scripts do not carry into the next
        // test.
        ContentDirectoryStack::Push(VEK_WORLD_FIXTURES);
        OnWorld("AllowObjectType(Probe);");
        // Leaves out of the journal whatever setup wrote to it.
        Journal().clear();
    }
    void TearDown() override
    {
        // The world is torn down first, while the fixtures directory is still pushed.
        WorldTest::TearDown();
        ContentDirectoryStack::Clear();
        ResourceManager::Cleanup();
    }
};

TEST_F(ObjectScriptTest, AnEventRunsItsFirstLoadedScriptUnderItsCutName)
{
    Probe* probe = AddProbe("p");
    // missing_event.vek cannot be loaded, so first_event.vek becomes the HIT handler and the later
    // second_event.vek for HIT is not taken.
    RunOn(probe, "OnEvent(HIT, \"missing_event.vek\");");
    RunOn(probe, "OnEvent(HIT, \"first_event.vek\");");
    RunOn(probe, "OnEvent(HIT, \"second_event.vek\");");
    // This 20-letter name is kept as its first 15 letters: raising the full name changes nothing,
    // while raising ABCDEFGHIJKLMNO runs second_event.vek and lifetime becomes 8.
    RunOn(probe, "OnEvent(ABCDEFGHIJKLMNOPQRST, \"second_event.vek\");");
    // No handler exists for MISS, so lifetime stays 0.
    probe->EventOccured("MISS");
    EXPECT_EQ(probe->Lifetime(), 0.0f);
    probe->EventOccured("HIT");
    EXPECT_EQ(probe->Lifetime(), 4.0f);
    probe->EventOccured("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(probe->Lifetime(), 4.0f);
    probe->EventOccured("ABCDEFGHIJKLMNO");
    EXPECT_EQ(probe->Lifetime(), 8.0f);
}

TEST_F(ObjectScriptTest, ACloneSharesTheEventsButARemovedObjectForgetsThem)
{
    Probe* source = AddProbe("source");
    RunOn(source, "OnEvent(HIT, \"first_event.vek\");");
    Object* clone = world->Clone(source);
    ASSERT_NE(clone, nullptr);
    clone->EventOccured("HIT");
    EXPECT_EQ(clone->Lifetime(), 4.0f);

    // Removal returns the probe to its pool; the next AddProbe hands out the same object, and its
    // HIT handler is gone.
    source->RemoveFromWorld(1);
    Probe* reused = AddProbe("reused");
    ASSERT_EQ(reused, source);
    reused->EventOccured("HIT");
    EXPECT_EQ(reused->Lifetime(), 0.0f);
}

TEST_F(ObjectScriptTest, GroundedObjectsStandOnWhatTheLineTestHits)
{
    // Flat ground: a box whose top face is y = 0 over x and z from -50 to 50.
    Probe* ground = AddProbe("ground");
    ground->GetSceneNode()->SetVisBoundingType(BOUNDING_BOX);
    ground->GetSceneNode()->SetLocalBOX(MakeBox(VECTOR3(-50.0f, -1.0f, -50.0f), VECTOR3(50.0f, 0.0f, 50.0f)));
    ground->SetFlag(COLLIDABLE, 1);

    Probe* walker = AddProbe("walker");
    walker->GetSceneNode()->SetVisBoundingType(BOUNDING_SPHERE);
    walker->GetSceneNode()->SetRadius(10.0f);
    walker->SetFlag(COLLIDABLE, 1);  // never its own ground
    // The y given is a height above what the line test hits: the ground's top at 0 plus 2 gives
    // world y 2, even though the walker's own radius-10 sphere surrounds the point.
    RunOn(walker, "SetGroundedPosition(VECTOR(3.0, 2.0, 4.0));");
    const VECTOR3 standing = walker->GetSceneNode()->GetWorldPosition();
    EXPECT_EQ(standing.x, 3.0f);
    EXPECT_EQ(standing.y, 2.0f);
    EXPECT_EQ(standing.z, 4.0f);
    // Keeps the walker's sphere around (3, 2, 4) from being what the child's line test meets
    // nearby.
    walker->SetFlag(COLLIDABLE, 0);

    // A child is grounded in world space and keeps its position relative to its parent.
    Probe* parent = AddProbe("parent");
    parent->SetPosition(VECTOR3(1.0f, 3.0f, 0.0f));
    Probe* child = AddProbe("child", parent);
    // The given position is local: world x 1 over ground at 0 gives world y 0 + 2 = 2, stored
    // relative to the parent at y 3 as local y -1.
    RunOn(child, "SetGroundedPosition(VECTOR(0.0, 2.0, 0.0));");
    const VECTOR3 local = child->GetSceneNode()->ObjectNode()->GetLocalPosition();
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_EQ(local.y, -1.0f);

    // Nothing below: the position is taken as given.
    RunOn(child, "SetGroundedPosition(VECTOR(100.0, 2.0, 0.0));");
    EXPECT_EQ(child->GetSceneNode()->ObjectNode()->GetLocalPosition().y, 2.0f);
}

// ---- Camera, input and interface control ---------------------------------------------------

std::vector<std::string>& Calls()
{
    // One function-local list shared by all three doubles, so one comparison sees the order of
    // calls across components.
    static std::vector<std::string> calls;
    return calls;
}

class ControlCamera : public CameraComponent {
public:
    const char* ClassName() const override { return "ControlCamera"; }
    const FRUSTUM& GetFrustum() const override { return m_frustum; }
    Object* GetHost() const override { return m_host; }
    void SetHost(Object* host) override
    {
        Calls().push_back("camera host");
        // CAMERA_HOST moves with the host: cleared on the previous one, set on the new one, each
        // step skipped for null.
        if (m_host != nullptr) m_host->SetFlag(CAMERA_HOST, 0);
        m_host = host;
        if (host != nullptr) host->SetFlag(CAMERA_HOST, 1);
    }
    CameraEffect* AddCameraEffect() override { return reinterpret_cast<CameraEffect*>(&m_effect); }
    void ConfigureEffect(CameraEffect* effect, LinkedList<CommandTree>* commands) override
    {
        // ConfigureEffect must receive the pointer AddCameraEffect handed out; the entry records
        // how many commands the block held, 2 for strength and fade.
        EXPECT_EQ(effect, reinterpret_cast<CameraEffect*>(&m_effect));
        Calls().push_back("effect with " + std::to_string(commands->Count()) + " commands");
    }

private:
    FRUSTUM m_frustum{};
    Object* m_host = nullptr;
    int m_effect = 0;
};

class ControlInput : public InputComponent {
public:
    const char* ClassName() const override { return "ControlInput"; }
    void SetReceiver(BaseClass* object) override
    {
        Calls().push_back("input receiver");
        receiver = object;
    }
    BaseClass* receiver = nullptr;
};

class ControlInterface : public InterfaceComponent {
public:
    const char* ClassName() const override { return "ControlInterface"; }
    void CleanupRootWidget() override { Calls().push_back("interface cleanup"); }
    void SetFocusObject(Object* object) override
    {
        Calls().push_back("interface focus");
        focus = object;
    }
    Object* focus = nullptr;
};

TEST_F(ObjectScriptTest, PossessingHandsTheCameraInputAndInterfaceToTheObject)
{
    // CreateComponent below uses these factories, so the components in play are the doubles whose
    // calls and fields are checked.
    engine->SetComponentFactory(CAMERA, [](void*) -> EngineComponent* { return new ControlCamera(); });
    engine->SetComponentFactory(INPUT, [](void*) -> EngineComponent* { return new ControlInput(); });
    engine->SetComponentFactory(INTERFACE, [](void*) -> EngineComponent* { return new ControlInterface(); });
    auto* camera = static_cast<ControlCamera*>(engine->CreateComponent(CAMERA, nullptr));
    auto* input = static_cast<ControlInput*>(engine->CreateComponent(INPUT, nullptr));
    auto* interface = static_cast<ControlInterface*>(engine->CreateComponent(INTERFACE, nullptr));
    // Drops anything recorded while the components were created.
    Calls().clear();

    Probe* bystander = AddProbe("bystander");
    RunOn(bystander, "AddCameraEffect(){ strength = 1.0; }");  // not the host: nothing happens
    EXPECT_TRUE(Calls().empty());

    Probe* hero = AddProbe("hero");
    RunOn(hero, "CameraScript(\"camera_script.vek\");");
    RunOn(hero, "InputScript(\"input_script.vek\");");
    ASSERT_EQ(RunOn(hero, "Possess();"), ERROR_NONE);
    // Possess first cleans up the interface and gives it focus, then makes the object the camera's
    // host, and last the input receiver.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"interface cleanup", "interface focus", "camera host", "input receiver"}));
    EXPECT_EQ(camera->GetHost(), hero);
    EXPECT_TRUE(hero->HasFlag(CAMERA_HOST));
    EXPECT_EQ(input->receiver, hero);
    EXPECT_EQ(interface->focus, hero);
    EXPECT_EQ(hero->RenderDistance(), 30.0f);  // the camera script ran on it
    EXPECT_EQ(hero->Lifetime(), 12.0f);        // and the input script

    Calls().clear();
    RunOn(hero, "AddCameraEffect(){ strength = 1.0; fade = 2.0; }");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"effect with 2 commands"}));

    // The camera's host with a camera script clears the interface when it goes.
    Calls().clear();
    // Removing a host with a camera script cleans up the interface once, and nothing else is
    // recorded.
    hero->RemoveFromWorld(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"interface cleanup"}));
}

TEST_F(ObjectScriptTest, ExposedObjectsAreForgottenWhenTheyGo)
{
    Probe* probe = AddProbe("p");
    EXPECT_EQ(Object::GetScriptObject(), nullptr);
    RunOn(probe, "ExposeToCode();");
    // ExposeToCode stores the probe in the one static slot read by Object::GetScriptObject;
    // removal empties it.
    EXPECT_EQ(Object::GetScriptObject(), probe);
    probe->RemoveFromWorld(1);
    EXPECT_EQ(Object::GetScriptObject(), nullptr);
}

TEST_F(ObjectScriptTest, NonSceneObjectsNeedAnAllowedType)
{
    // Type 5 is reported as unknown and gives null.
    EXPECT_EQ(world->CreateNonSceneObject(5, nullptr), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"*** ERROR:  CreateNonRepositoryObject unknown type\n"}));
    // Type 0 gives an object with no world and no scene node, owned by the caller and deleted at
    // the end; the commands that follow run with no scene node to act on.
    Object* loose = world->CreateNonSceneObject(0, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetWorld(), nullptr);
    EXPECT_EQ(loose->GetSceneNode(), nullptr);
    RunOn(loose, "SetPosition(VECTOR(1.0, 2.0, 3.0)); ForceVisibility(TRUE); SetClipDistance(5.0);");
    delete loose;
}

} // namespace

namespace {

TEST_F(ObjectScriptTest, AnObjectThatFindsNoPlaceInTheSceneGoesBackUnused)
{
    Object* loose = world->CreateNonSceneObject(0, nullptr);
    ASSERT_NE(loose, nullptr);
    // An object made by CreateNonSceneObject is refused by AddObject, which reports the error and
    // leaves no live object of type 0.
    EXPECT_EQ(world->AddObject(0, loose), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"*** ERROR:  could not add object to the scene graph\n"}));
    EXPECT_EQ(world->Repository().LiveCount(0), 0u);
    // The object that was never activated is handed out again and works.
    Probe* probe = AddProbe("p");
    ASSERT_NE(probe, nullptr);
    world->Update(1.0f);
    // Only p is updated, so the refused object never joined the live objects.
    EXPECT_EQ(Updates(), (std::vector<std::string>{"p"}));
    delete loose;
}

} // namespace

namespace {

// A picture of one row whose columns have the given densities.
std::string WriteDensityPicture(const char* name, std::initializer_list<std::uint8_t> densities)
{
    // A picture one pixel high with one column per density.
    Texture picture(static_cast<std::uint32_t>(densities.size()), 1);
    std::size_t column = 0;
    for (std::uint8_t density : densities) {
        // All four bytes of the column's pixel get the density.
        for (int byte = 0; byte < 4; ++byte) picture.pixels[column * 4 + byte] = density;
        ++column;
    }
    // The file goes to the system temp directory; the test removes it when done.
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    EXPECT_EQ(ImageFile::WriteBMP(picture, path.c_str()), ERROR_NONE);
    return path;
}

TEST_F(ObjectScriptTest, AddObjectsScattersByThePicturesDensity)
{
    OnWorld("AllowObjectType(Object);");
    const std::string half = WriteDensityPicture("vek_world_half.bmp", {255, 0});
    const std::string black = WriteDensityPicture("vek_world_black.bmp", {0, 0});
    // Resetting Random makes the scattered positions the same on every run.
    Random::Reset();
    Journal().clear();

    // Two by two cells over 10 x 10 around the origin; only the left column is dense.
    OnWorld("AddObjects(scatter.vek, \"" + half + "\", 2, VECTOR(0.0, 0.0, 0.0), VECTOR(10.0, 3.0, 10.0));");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    // The left column is 255 and the right 0, so of the 2 by 2 cells only the two on the left get
    // an object.
    ASSERT_EQ(world->Repository().LiveCount(1), 2u);
    float cellZ = 5.0f;  // the later (second-row) object comes first in its pool
    for (Container<Object*>* entry = world->Repository().FirstLive(1)->PoolEntry(); entry != nullptr;
         entry = entry->next) {
        const VECTOR3 at = entry->item->GetSceneNode()->GetLocalPosition();
        EXPECT_GE(at.x, -7.5f);
        EXPECT_LE(at.x, -2.5f);
        // The height comes out as exactly 3, the y of the extent vector.
        EXPECT_EQ(at.y, 3.0f);
        EXPECT_GE(at.z, cellZ - 5.0f - 2.5f);
        EXPECT_LE(at.z, cellZ - 5.0f + 2.5f);
        // The first entry is checked for z in -2.5 to 2.5, the second for z in -7.5 to -2.5.
        cellZ -= 5.0f;
    }

    // A black picture places nothing and a missing one reports a single file error, so the count
    // stays 2.
    OnWorld("AddObjects(scatter.vek, \"" + black + "\", 4, VECTOR(0.0, 0.0, 0.0), VECTOR(10.0, 3.0, 10.0));");
    OnWorld("AddObjects(scatter.vek, \"no_such_picture.bmp\", 4, VECTOR(0.0, 0.0, 0.0), VECTOR(10.0, 3.0, 10.0));");
    EXPECT_EQ(world->Repository().LiveCount(1), 2u);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"*** ERROR: file error could not open 'no_such_picture.bmp'\n"}));
    // Removes the two pictures written to the temp directory.
    std::filesystem::remove(half);
    std::filesystem::remove(black);
}

} // namespace
