/*
 * Tests the world's update loop, its per-type object pools, object script commands, drawing with
 * and without a camera, light choice and age reports. Each test builds state through the fixture's
 * OnWorld script helper and AddProbe, drives world->Update or Draw, and then compares journal
 * lines, pool counts or object state with the expected values. WorldDrawTest adds a real Renderer
 * over a backend that draws nothing, and FakeCamera supplies a fixed frustum and a camera host.
 */
#include "NullRenderBackend.h"
#include "WorldFixture.h"

#include "world/CameraComponent.h"
#include "world/Frustum.h"

#include <cstring>

namespace {

// ---- Update loop -----------------------------------------------------------------------------

TEST_F(WorldTest, NewObjectsAreUpdatedFrontFirstAndTheLoopSurvivesRemovals)
{
    // Probe must be allowed before AddProbe can create any probe.
    ASSERT_EQ(OnWorld("AllowObjectType(Probe);"), ERROR_NONE);
    Probe* a = AddProbe("a");
    Probe* b = AddProbe("b");
    Probe* c = AddProbe("c");
    // Each new object goes to the front of its pool, so the loop visits the newest first.
    Probe* d = AddProbe("d");  // pool order: d c b a
    d->AddUpdateFunction("RemoveVictim");
    d->victim = c;  // the entry the loop visits next
    b->AddUpdateFunction("RemoveSelf");
    // d records and then removes c, the next entry, so c is never visited; b records before its
    // RemoveSelf because Record was appended first. This leaves a and d live.
    world->Update(1.0f);
    EXPECT_EQ(Updates(), (Lines{"d", "b", "a"}));
    EXPECT_EQ(world->Repository().LiveCount(0), 2u);
    EXPECT_EQ(a->PoolEntry() != nullptr, true);
}

TEST_F(WorldTest, RemovingAnObjectWithChildrenDuringTheLoopSkipsTheReleasedChildren)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* last = AddProbe("last");
    Probe* parent = AddProbe("parent");
    Probe* child = AddProbe("child", parent);
    AddProbe("grandchild", child);
    // The loop visits parent first; its removal also releases child and grandchild, so the loop
    // has to go straight on to last.
    parent->SetFlag(REQUIRES_UPDATE, 1);  // to the front: parent grandchild child last
    parent->AddUpdateFunction("RemoveSelf");
    world->Update(1.0f);
    EXPECT_EQ(Updates(), (Lines{"parent", "last"}));
    EXPECT_EQ(world->Repository().LiveCount(0), 1u);
    EXPECT_EQ(world->Repository().FirstLive(0), last);
}

TEST_F(WorldTest, AnObjectCannotRemoveOrReplaceTheWorldThatUpdatesIt)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* probe = AddProbe("p");
    probe->AddUpdateFunction("DropWorld");
    // The update goes through the engine; the two identical errors are one for the RemoveComponent
    // and one for the CreateComponent that would replace the running world.
    engine->Update(1.0f);
    EXPECT_EQ(VekEngine::GetComponent(WORLD), world);
    EXPECT_EQ(Errors(), (Lines{"*** ERROR:  cannot remove the WORLD component while it is running\n",
                               "*** ERROR:  cannot remove the WORLD component while it is running\n"}));
    EXPECT_EQ(Updates(), (Lines{"p"}));
}

TEST_F(WorldTest, ObjectsThatPullEachOtherForwardAreUpdatedOncePerPass)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* a = AddProbe("a");
    Probe* b = AddProbe("b");
    a->AddUpdateFunction("PullVictimForward");
    b->AddUpdateFunction("PullVictimForward");
    a->victim = b;
    b->victim = a;
    // Each pull moves the entry the loop would visit next, so each pass ends after one
    // update instead of going round for ever.
    world->Update(1.0f);
    world->Update(1.0f);
    // Pass one visits b first: b records and pulls a to the front, so the pass ends. Pass two
    // visits a first: a records and pulls b forward, so that pass ends too.
    EXPECT_EQ(Updates(), (Lines{"b", "a"}));
}

TEST_F(WorldTest, AnObjectThatStopsUpdatingStillGetsItsFirstUpdateAndCanBeRemoved)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* quiet = AddProbe("quiet");
    Probe* busy = AddProbe("busy");
    // The flags are cleared before the first update, yet each probe is still updated once, newest
    // first, and the second pass records nothing.
    quiet->SetFlag(REQUIRES_UPDATE, 0);
    busy->SetFlag(REQUIRES_UPDATE, 0);
    world->Update(1.0f);
    world->Update(1.0f);
    EXPECT_EQ(Updates(), (Lines{"busy", "quiet"}));
    EXPECT_TRUE(quiet->UpdatedOnce());

    // A script's RemoveFromWorld only flags the object; the loop must still reach it.
    CommandTree remove;
    // 18 is the length of "RemoveFromWorld();".
    ASSERT_EQ(remove.Parse("RemoveFromWorld();", 18), ERROR_NONE);
    quiet->ExecuteCommandTree(&remove);
    // quiet no longer asks for updates, but the loop must still reach it to finish the removal the
    // script only flagged.
    world->Update(1.0f);
    EXPECT_EQ(world->Repository().LiveCount(0), 1u);
    EXPECT_EQ(world->Repository().FirstLive(0), busy);
}

TEST_F(WorldTest, LifetimeEndsStrictlyAfterItsLength)
{
    OnWorld("AllowObjectType(Object); AddObject(Object){ lifetime = 2.0; }");
    world->Update(1.0f);
    // Two updates of 1.0 give an age of 2.0, which is not greater than the lifetime of 2.0.
    world->Update(1.0f);
    EXPECT_EQ(world->Repository().LiveCount(0), 1u);  // age 2.0 equals the lifetime
    world->Update(1.0f);
    // The third update makes the age 3.0, past the lifetime, so the object is removed.
    EXPECT_EQ(world->Repository().LiveCount(0), 0u);
}

TEST_F(WorldTest, PausedWorldsUpdateWithZeroTime)
{
    // Pause() at the end of the same script pauses the world before its first update.
    OnWorld("AllowObjectType(Object); AddObject(Object){ lifetime = 0.5; } Pause();");
    world->Update(1.0f);
    EXPECT_EQ(world->WorldAge(), 0.0f);
    EXPECT_EQ(world->Repository().LiveCount(0), 1u);
    // A second Pause() resumes the world, as the age of 1.0 after the next update shows; 1.0 is
    // past the 0.5 lifetime, so the object goes.
    OnWorld("Pause();");
    world->Update(1.0f);
    EXPECT_EQ(world->WorldAge(), 1.0f);
    EXPECT_EQ(WorldAge::Seconds(), 1.0f);
    EXPECT_EQ(world->Repository().LiveCount(0), 0u);
}

TEST_F(WorldTest, TheEnvironmentCommandConfiguresTheWorldsEnvironment)
{
    ASSERT_EQ(OnWorld("Environment(){ ambient_light = COLOR(0.3, 0.2, 0.1, 1.0); AddInfiniteLightSource(); }"),
              ERROR_NONE);
    EXPECT_TRUE(Errors().empty());
    // y is the second color component, 0.2 in the script.
    EXPECT_EQ(world->GetEnvironment()->AmbientLight().y, 0.2f);
    EXPECT_EQ(world->GetEnvironment()->LightCount(), 1);
}

// ---- Pools -------------------------------------------------------------------------------------

TEST_F(WorldTest, TypeLimitsRefuseExtraObjectsAndRemovedOnesAreReusedAfresh)
{
    // The limit of 2 lets the first two AddObject calls through and refuses the third with one
    // error.
    OnWorld("AllowObjectType(Object, 2);"
            "AddObject(Object){ lifetime = 9.0; render_distance = 5.0; SetFlag(LOCK_VIEW, TRUE); }"
            "AddObject(Object); AddObject(Object);");
    EXPECT_EQ(Errors(), (Lines{"*** ERROR:  AddObject 'Object' - too many objects\n"}));
    ObjectRepository& repository = world->Repository();
    // FirstLive is the newest object, so the entry after it is the first one added, the one with
    // lifetime 9.0.
    Object* used = repository.FirstLive(0)->PoolEntry()->next->item;
    ASSERT_EQ(used->Lifetime(), 9.0f);
    used->RemoveFromWorld(1);

    Journal().clear();
    OnWorld("AddObject(Object);");
    EXPECT_TRUE(Errors().empty());
    Object* reused = repository.FirstLive(0);
    // The new object reuses the freed pool slot and starts with default values: no lifetime, no
    // render distance, and REQUIRES_UPDATE as its only flag, so LOCK_VIEW is gone.
    EXPECT_EQ(reused, used);
    EXPECT_EQ(reused->Lifetime(), 0.0f);
    EXPECT_EQ(reused->RenderDistance(), Object::kRenderDistanceUnset);
    EXPECT_EQ(reused->GetFlags(), REQUIRES_UPDATE);
    EXPECT_FALSE(reused->UpdatedOnce());
    EXPECT_EQ(reused->Age(), 0.0f);
}

TEST_F(WorldTest, ALimitOfZeroForbidsTheType)
{
    OnWorld("AllowObjectType(Object, 0); AddObject(Object);");
    EXPECT_EQ(Errors(), (Lines{"*** ERROR:  AddObject 'Object' - too many objects\n"}));
}

TEST_F(WorldTest, TypeBitsFollowTheAllowOrderAndDoNotOutliveTheWorld)
{
    OnWorld("AllowObjectType(Probe); AllowObjectType(Object);");
    // Bits follow the order types are allowed: Probe first gets 1, Object next gets 2.
    EXPECT_EQ(Probe::s_probeType.typeBit, 1u);
    EXPECT_EQ(Object::s_typeInfo.typeBit, 2u);
    engine->RemoveComponent(WORLD);
    // Removing the world clears the bit and index it gave each type.
    EXPECT_EQ(Probe::s_probeType.typeBit, 0u);
    EXPECT_EQ(Object::s_typeInfo.index, 0);

    world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
    OnWorld("AllowObjectType(Object);");
    // In the new world, Object is allowed first and so now gets bit 1.
    EXPECT_EQ(Object::s_typeInfo.typeBit, 1u);
    EXPECT_EQ(Probe::s_probeType.typeBit, 0u);
    // The built-in names are registered once, so a lookup still finds Object's own record.
    EXPECT_EQ(ObjectTypeRegistry::Find("Object"), &Object::s_typeInfo);
}

TEST_F(WorldTest, FindsFollowTheIdentifyCallbacks)
{
    OnWorld("AllowObjectType(Object); AllowObjectType(TerrainObject); AddObject(Object);");
    Journal().clear();
    // Each lookup finds nothing; the messages show how each identifier is printed, such as 1.5
    // shown with three decimals.
    OnWorld("GetObject(Object, 1.5); GetObject(Light, 7); GetObject(\"hut\"); GetObject(Object, WORD);");
    EXPECT_EQ(Errors(), (Lines{"*** ERROR:  'Object 1.500' not found\n", "*** ERROR:  'Light 7' not found\n",
                               "*** ERROR:  'hut' not found\n", "*** ERROR:  'Object ' not found\n"}));
}

// ---- Objects -----------------------------------------------------------------------------------

TEST_F(WorldTest, CloneLeavesTheCameraToItsHostAndMakesCollidableClonesCollidable)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* source = AddProbe("source");
    Probe* child = AddProbe("child", source);
    source->SetFlag(CAMERA_HOST, 1);
    child->SetFlag(COLLIDABLE, 1);
    child->SetFlag(VISIBLE, 1);
    child->SetFlag(LOCK_VIEW, 1);
    child->SetFlag(COLLIDABLE, 1);  // a second time changes nothing
    // Setting COLLIDABLE twice still counts the child once among the source's collidable children.
    EXPECT_EQ(source->GetSceneNode()->CollidableChildren().Count(), 1u);

    Object* cameraClone = world->Clone(source);
    ASSERT_NE(cameraClone, nullptr);
    EXPECT_FALSE(cameraClone->HasFlag(CAMERA_HOST));

    const unsigned collidableAtRoot = world->Root().CollidableChildren().Count();
    Object* copy = world->Clone(child);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(world->Root().CollidableChildren().Count(), collidableAtRoot + 1);
    EXPECT_EQ(copy->GetSceneNode()->Parent(), &world->Root());  // under the root, not the source's parent
    // The copy keeps the source's flags, and it is counted among the root's collidable children
    // because it was placed under the root.
    EXPECT_EQ(copy->GetFlags(), REQUIRES_UPDATE | VISIBLE | LOCK_VIEW | COLLIDABLE);
    EXPECT_TRUE(copy->GetSceneNode()->IsCollidable());
    copy->RemoveFromWorld(1);
    // Removing the copy takes it off the root's collidable list again.
    EXPECT_EQ(world->Root().CollidableChildren().Count(), collidableAtRoot);
}

TEST_F(WorldTest, CloneBetweenDifferentTypesChangesNothing)
{
    OnWorld("AllowObjectType(Probe); AllowObjectType(Object); AddObject(Object){ lifetime = 3.0; }");
    Probe* probe = AddProbe("p");
    // Index 1 is the pool of Object, the second type allowed; cloning a Probe from an Object
    // leaves the probe as it was.
    probe->Clone(world->Repository().FirstLive(1));
    EXPECT_EQ(probe->Lifetime(), 0.0f);
}

TEST_F(WorldTest, ObjectCommandsReportTheirErrors)
{
    OnWorld("AllowObjectType(Object);");
    Journal().clear();
    // Each bad command logs its error and the script goes on, so the errors arrive in script
    // order.
    OnWorld("AddObject(Object){ SetPosition(1); SetGroundedPosition(\"up\"); SetFlag(VISIBLE, TRUE);"
            " SetFlag(COLLIDABLE, 1); AddUpdateFunction(Spin); SetClipDistance(100); }"
            "AllowObjectType(Nothing); AddObject(Never); Spin();");
    EXPECT_EQ(Errors(), (Lines{
                            "*** ERROR: invalid argument Object: 'SetPosition'\n",
                            "*** ERROR: invalid argument Object: 'SetGroundedPosition'\n",
                            "*** ERROR: invalid argument SetFlag: 'VISIBLE'\n",
                            "*** ERROR: invalid argument SetFlag: 'COLLIDABLE'\n",
                            "*** ERROR: invalid argument AddUpdateFunction 'Spin'\n",
                            "*** ERROR: syntax error Object: 'SetClipDistance'\n",
                            "*** ERROR: invalid argument AllowObjectType 'Nothing'\n",
                            "*** ERROR:  Unknown object type 'Never'\n",
                            "*** ERROR:  AddObject unknown type\n",
                            "*** ERROR: syntax error World: 'Spin'\n",
                        }));
}

TEST_F(WorldTest, UnknownTypesAreReportedAlikeForObjectsAndChildObjects)
{
    OnWorld("AllowObjectType(Object);");
    const Lines expected{"*** ERROR:  Unknown object type 'Foo'\n", "*** ERROR:  AddObject unknown type\n"};
    // A bad type gives the same two messages at the top level and inside an object's block.
    for (const char* script : {"AddObject(Foo);", "AddObject(Object){ AddChildObject(Foo); }"}) {
        Journal().clear();
        EXPECT_EQ(OnWorld(script), ERROR_NONE) << script;
        EXPECT_EQ(Errors(), expected) << script;
    }
}

TEST_F(WorldTest, AddChildObjectNeedsTheObjectToBeInAWorld)
{
    OnWorld("AllowObjectType(Object);");
    // A non-scene object is in no world, so AddChildObject is refused and no object is added; the
    // test deletes this object itself.
    Object* outside = world->CreateNonSceneObject(0, nullptr);
    ASSERT_NE(outside, nullptr);
    CommandTree command;
    const char* text = "AddChildObject(Object){ lifetime = 1.0; }";
    ASSERT_EQ(command.Parse(text, static_cast<int>(std::strlen(text))), ERROR_NONE);
    EXPECT_EQ(outside->ExecuteCommandTree(&command), ERROR_NONE);
    EXPECT_EQ(Errors(), (Lines{"*** ERROR:  AddChildObject 'Object': Object is not in a world\n"}));
    EXPECT_EQ(world->Repository().LiveCount(0), 0u);
    delete outside;
}

TEST_F(WorldTest, ChildObjectsMoveWithTheirParentAndGoWithIt)
{
    OnWorld("AllowObjectType(Object);"
            "AddObject(Object){ SetPosition(VECTOR(10.0, 0.0, 0.0));"
            "  AddChildObject(Object){ SetPosition(VECTOR(1.0, 2.0, 3.0)); } }");
    ObjectRepository& repository = world->Repository();
    ASSERT_EQ(repository.LiveCount(0), 2u);
    // The child was added last, so it is at the front; Creator() returns the object whose block
    // added it.
    Object* child = repository.FirstLive(0);
    Object* parent = child->Creator();
    ASSERT_NE(parent, nullptr);
    const VECTOR3 position = child->GetSceneNode()->GetWorldPosition();
    // The child's world position adds the parent's offset: 10 + 1 = 11 on x, and 2 on y from the
    // child alone.
    EXPECT_EQ(position.x, 11.0f);
    EXPECT_EQ(position.y, 2.0f);
    // Removing the parent also removes its child, leaving the pool empty.
    parent->RemoveFromWorld(1);
    EXPECT_EQ(repository.LiveCount(0), 0u);
}

// ---- Drawing -------------------------------------------------------------------------------------

// A camera whose frustum sees everything with z >= 0 in front of it.
class FakeCamera : public CameraComponent {
public:
    FakeCamera()
    {
        // The huge distance term puts every point inside these planes; only plane 0, with normal
        // (0, 0, 1), limits what is seen.
        for (VECTOR4& plane : m_frustum.planes) plane = VECTOR4(0.0f, 0.0f, 0.0f, 1e30f);
        m_frustum.planes[0] = VECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    }
    const char* ClassName() const override { return "FakeCamera"; }
    const FRUSTUM& GetFrustum() const override { return m_frustum; }
    Object* GetHost() const override { return m_host; }
    void SetHost(Object* host) override
    {
        // The flag is taken off the old host first, so only the current host carries CAMERA_HOST.
        if (m_host != nullptr) m_host->SetFlag(CAMERA_HOST, 0);
        m_host = host;
        if (host != nullptr) host->SetFlag(CAMERA_HOST, 1);
    }
    CameraEffect* AddCameraEffect() override { return nullptr; }
    void ConfigureEffect(CameraEffect*, LinkedList<CommandTree>*) override {}

private:
    FRUSTUM m_frustum{};
    Object* m_host = nullptr;
};

// A real renderer over a backend that draws nothing; the test owns it, not the engine.
class WorldDrawTest : public WorldTest {
protected:
    Renderer renderer{nullptr, new NullRenderBackend()};
};

TEST_F(WorldDrawTest, WithoutACameraEveryUpdatedVisibleObjectIsDrawn)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* shown = AddProbe("shown");
    Probe* hidden = AddProbe("hidden");
    Probe* late = AddProbe("late");
    shown->SetFlag(VISIBLE, 1);
    late->SetFlag(VISIBLE, 1);
    (void)hidden;
    // A zero-time update still gives each probe its first update; "fresh" is added afterwards and
    // has not been updated, so it is not drawn.
    world->Update(0.0f);
    Probe* fresh = AddProbe("fresh");  // not yet updated: not drawn
    fresh->SetFlag(VISIBLE, 1);
    Journal().clear();
    world->Draw(nullptr);  // no renderer: nothing to draw with
    world->Draw(&renderer);
    // hidden is not VISIBLE, and the visible probes are drawn newest first, which gives late then
    // shown.
    EXPECT_EQ(Journal(), (Lines{"draw late", "draw shown"}));
    EXPECT_EQ(renderer.Statistic(STAT_VISIBLE_OBJECTS), 2u);
}

TEST_F(WorldDrawTest, LockedViewObjectsAreDrawnWithoutTheViewsTranslation)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* sky = AddProbe("sky");
    sky->SetFlag(VISIBLE, 1);
    world->Update(0.0f);
    MATRIX44 view = MATRIX44_IDENTITY;
    // Sets the x translation that Probe reads in drawThisObject.
    view.m[3][0] = 7.0f;
    renderer.SetTransform(TRANSFORM_VIEW, view);

    world->Draw(&renderer);
    EXPECT_EQ(Probe::s_viewTranslationX, 7.0f);
    sky->SetFlag(LOCK_VIEW, 1);
    world->Draw(&renderer);
    // With LOCK_VIEW the probe sees no translation, and the renderer's view is put back once the
    // object is drawn.
    EXPECT_EQ(Probe::s_viewTranslationX, 0.0f);
    EXPECT_EQ(renderer.Transform(TRANSFORM_VIEW).m[3][0], 7.0f);  // restored afterwards
}

TEST_F(WorldDrawTest, WithACameraTheSceneIsCulledAndTheHostIsNotDrawn)
{
    // The engine's CAMERA factory now makes a FakeCamera, so the world draws through its frustum.
    engine->SetComponentFactory(CAMERA, [](void*) -> EngineComponent* { return new FakeCamera(); });
    engine->CreateComponent(CAMERA, nullptr);
    OnWorld("AllowObjectType(Probe);");
    Probe* front = AddProbe("front");
    Probe* behind = AddProbe("behind");
    Probe* host = AddProbe("host");
    for (Probe* probe : {front, behind, host}) {
        probe->SetFlag(VISIBLE, 1);
        probe->GetSceneNode()->SetVisBoundingType(BOUNDING_SPHERE);
        probe->GetSceneNode()->SetRadius(1.0f);
    }
    front->SetPosition(VECTOR3(0.0f, 0.0f, 10.0f));
    behind->SetPosition(VECTOR3(0.0f, 0.0f, -10.0f));
    host->SetPosition(VECTOR3(0.0f, 0.0f, 5.0f));
    // The host holds the camera and is not drawn; behind, at z = -10, lies outside plane 0, so
    // only front is drawn.
    host->TakeCameraControl();
    world->Update(0.0f);
    Journal().clear();
    world->Draw(&renderer);
    EXPECT_EQ(Journal(), (Lines{"draw front"}));
    EXPECT_EQ(front->GetViewDistance(), 10.0f);
}

TEST_F(WorldTest, QueryListsOutliveTheWorld)
{
    OnWorld("AllowObjectType(Object); AddObject(Object); AddObject(Object);");
    LinkedList<Object*> found;
    // Both objects sit at the default position, inside the unit sphere at the origin; the frustum
    // query finds them by their REQUIRES_UPDATE flag.
    EXPECT_EQ(world->GetObjectsInSphere(&found, 0, 0, VECTOR3(0.0f, 0.0f, 0.0f), 1.0f), 2u);
    EXPECT_EQ(world->GetObjectsInFrustum(&found, REQUIRES_UPDATE, 0, 0.0f), 2u);
    engine->RemoveComponent(WORLD);
    // The list is filled by the world but is cleared only after the world has gone.
    found.Clear();
    EXPECT_EQ(found.Count(), 0u);
}

TEST_F(WorldTest, LightsOfNoRadiusAreNeverChosenAndFarOnesAreReplaced)
{
    OnWorld("AllowObjectType(Probe);");
    Probe* lit = AddProbe("lit");
    auto light = [&](float x, float radius) {
        Probe* probe = AddProbe("light");
        probe->SetPosition(VECTOR3(x, 0.0f, 0.0f));
        probe->GetSceneNode()->SetRadius(radius);
        world->AddToLightList(probe);
        return probe;
    };
    light(0.0f, 0.0f);                  // radius 0: lights nothing
    Object* far = light(9.0f, 10.0f);   // ratio 0.9
    Object* near = light(1.0f, 10.0f);  // ratio 0.1
    light(50.0f, 10.0f);                // out of reach
    Object* closer = light(5.0f, 10.0f);  // ratio 0.5 replaces the 0.9 one
    Object* chosen[World::kMaxObjectLights] = {};
    // With 2 slots the lights are tried in the order added: radius 0 is skipped, far (0.9) and
    // near (0.1) fill both slots, the light at 50 is out of reach, and closer (0.5) replaces far,
    // the worst one, in slot 0.
    ASSERT_EQ(world->ChooseLights(lit, 2, chosen), 2);
    EXPECT_EQ(chosen[0], closer);
    EXPECT_EQ(chosen[1], near);
    (void)far;
}

// ---- Age -------------------------------------------------------------------------------------------

TEST_F(WorldTest, TheAgeIsReportedAtTheLogLevelsInterval)
{
    // At this level the world logs its age at intervals.
    Vek::Log::SetLevel(Vek::LOG_MEDIUM);
    // Six updates of 10 seconds bring the age to 60, with reports at 20, 40 and 60.
    for (int frame = 0; frame < 6; ++frame) world->Update(10.0f);
    // The age becomes 125.9; the report shows whole seconds, 2 minutes and 5 seconds.
    world->Update(65.9f);
    Lines reports;
    for (const std::string& line : Journal()) {
        if (line.rfind("...WORLD age", 0) == 0) reports.push_back(line);
    }
    EXPECT_EQ(reports, (Lines{"...WORLD age: 0 minutes, 20 seconds\n", "...WORLD age: 0 minutes, 40 seconds\n",
                              "...WORLD age: 1 minutes, 0 seconds\n", "...WORLD age: 2 minutes, 5 seconds\n"}));

    // A new world starts its own reports from 0.
    engine->RemoveComponent(WORLD);
    world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
    Journal().clear();
    world->Update(16.0f);
    // The new world reports its first update of 16 seconds counted from its own age of 0.
    EXPECT_EQ(Journal(), (Lines{"...WORLD age: 0 minutes, 16 seconds\n"}));
}

} // namespace
