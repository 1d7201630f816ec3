// Entities: movement by held keys in fixed steps seen through the camera's VIEW transform on
// the recording backend, a view that follows every kind of move, the AI hook with a machine
// held by safe reference, unmapped keys, the falling test body, and the reported errors.

#include "WorldFixture.h"

#include "platform/InputData.h"
#include "render/FakeWindow.h"
#include "render/RecordingBackend.h"
#include "script/InputIdentifier.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/SceneNode.h"
#include "world/StateMachine.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>

namespace {

constexpr float kTolerance = 1e-4f;

// One state that runs the test's action every update.
class ActionState : public State {
public:
    int Index() const override { return 0; }
    const char* Name() const override { return "Act"; }
    void Execute(float seconds) override
    {
        ++executed;
        if (action) action(seconds);
    }

    std::function<void(float)> action;
    int executed = 0;
};

class ActionMachine : public StateMachine {
public:
    ActionMachine()
    {
        m_states.push_back(&state);
        m_drives.push_back({"fear", 0.0f, 1.0f});
        m_current = 0;
    }
    float Threshold() const { return m_drives[0].threshold; }

    ActionState state;

protected:
    void RefreshDrives() override {}
};

class EntityTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        engine->SetComponentFactory(WINDOW, CreateFakeWindow);
        ASSERT_NE(engine->CreateComponent(WINDOW, nullptr), nullptr);
        Renderer::RegisterBackend("RECORDING", [](void) -> RenderBackend* { return new RecordingBackend; });
        char backend[] = "RECORDING";
        renderer = static_cast<Renderer*>(engine->CreateComponent(RENDERER, backend));
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(engine->CreateComponent(CAMERA, nullptr), nullptr);
        ASSERT_EQ(OnWorld("AllowObjectType(Entity); AllowObjectType(Probe);"), ERROR_NONE);
        Journal().clear();
    }

    // An entity named hero, set up by script text.
    Entity* AddEntity(const std::string& settings)
    {
        EXPECT_EQ(OnWorld("AddObject(Entity) { name = \"hero\"; ExposeToCode(); " + settings + " }"), ERROR_NONE);
        return Entity::FromObject(Object::GetScriptObject());
    }

    // A steered camera host with the six movement keys bound.
    Entity* AddPilot()
    {
        Entity* entity = AddEntity("BindInput(IK_W, \"MoveForward\"); BindInput(IK_S, \"MoveBackward\");"
                                   "BindInput(IK_A, \"StrafeLeft\"); BindInput(IK_D, \"StrafeRight\");"
                                   "BindInput(IK_R, \"StrafeUp\"); BindInput(IK_F, \"StrafeDown\");"
                                   "BindInput(IA_0, \"RPY\"); AddUpdateFunction(VELOCITY_UPDATE); Possess();");
        if (entity != nullptr) engine->Update(0.0f);
        return entity;
    }

    static void Send(Object* object, const char* name, int state, VECTOR3 motion = VECTOR3_ZERO)
    {
        InputData input{ParseInputIdentifier(name), motion, state};
        object->ProcessInput(&input);
    }

    // Updates the engine and returns the translation of the last VIEW transform the backend
    // was given so far.
    VECTOR3 Frame(float seconds)
    {
        engine->Update(seconds);
        auto& recorder = *static_cast<RecordingBackend*>(renderer->Backend());
        for (const std::string& call : recorder.TakeCalls()) {
            VECTOR3 t;
            if (std::sscanf(call.c_str(), "SetTransform(VIEW, translation %f %f %f)", &t.x, &t.y, &t.z) == 3) m_view = t;
        }
        return m_view;
    }

    static void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
    }

    Renderer* renderer = nullptr;
    VECTOR3 m_view = VECTOR3_ZERO;
};

// 0.03 x (3 + 6 + ... + 30): ten fixed steps of a speed that rises by 3 per step.
constexpr float kTenSteps = 4.95f;
const float kDiagonal = kTenSteps / std::sqrt(2.0f);

struct HeldKeys {
    const char* name;
    std::initializer_list<const char*> keys;
    float frameTime;
    VECTOR3 moved;
};

const HeldKeys kHeldKeys[] = {
    {"forward", {"IK_W"}, 0.01f, {0.0f, 0.0f, kTenSteps}},
    {"forward, long frames", {"IK_W"}, 0.5f, {0.0f, 0.0f, kTenSteps}},
    {"up", {"IK_R"}, 0.1f, {0.0f, kTenSteps, 0.0f}},
    {"forward and right", {"IK_W", "IK_D"}, 0.1f, {kDiagonal, 0.0f, kDiagonal}},
    {"back and left", {"IK_S", "IK_A"}, 0.1f, {-kDiagonal, 0.0f, -kDiagonal}},
    {"forward and back", {"IK_W", "IK_S"}, 0.1f, {0.0f, 0.0f, 0.0f}},
};

} // namespace

// Ten updates with keys held: speed 30 and 0.03 x (3 + 6 + ... + 30) = 4.95 units along the
// normalised direction, whatever the frame time; letting go stops the eye at once.
TEST_F(EntityTest, HeldKeysMoveTheViewInFixedStepsAndReleaseStopsAtOnce)
{
    for (const HeldKeys& row : kHeldKeys) {
        Entity* entity = AddPilot();
        ASSERT_NE(entity, nullptr);
        ExpectNear(Frame(0.0f), VECTOR3_ZERO, row.name);
        for (const char* key : row.keys) Send(entity, key, INPUT_DOWN);
        for (int update = 0; update < 9; ++update) Frame(row.frameTime);
        // The world moves the entity before the camera reads its eye in the same frame.
        ExpectNear(Frame(row.frameTime), row.moved * -1.0f, row.name);
        EXPECT_NEAR(entity->Speed(), 30.0f, kTolerance) << row.name;

        for (const char* key : row.keys) Send(entity, key, 0);
        ExpectNear(Frame(row.frameTime), row.moved * -1.0f, row.name);
        EXPECT_NEAR(entity->Speed(), 0.0f, kTolerance) << row.name;
        OnWorld("GetObject(\"hero\") { RemoveFromWorld(); }");
        Frame(0.0f);
        m_view = VECTOR3_ZERO;
    }
}

TEST_F(EntityTest, MouseMotionTurnsByTheDampeningAndMovesAlongTheNewForward)
{
    Entity* entity = AddPilot();
    ASSERT_NE(entity, nullptr);
    const float quarterTurn = 1.5707963f;
    Send(entity, "IA_0", 0, VECTOR3(quarterTurn * 100.0f, 50.0f, 20.0f));
    EXPECT_NEAR(entity->Yaw(), quarterTurn, kTolerance);
    EXPECT_NEAR(entity->Pitch(), 0.5f, kTolerance);
    EXPECT_NEAR(entity->Roll(), 0.2f, kTolerance);
    Send(entity, "IA_0", 0, VECTOR3(0.0f, -50.0f, -20.0f));
    Send(entity, "IK_W", INPUT_DOWN);
    const VECTOR3 view = Frame(0.1f);
    // Yawed a quarter turn, forward is +X; the view's translation is -(eye x rotation^T).
    ExpectNear(entity->GetSceneNode()->GetWorldPosition(), VECTOR3(0.09f, 0.0f, 0.0f), "moved");
    ExpectNear(view, VECTOR3(0.0f, 0.0f, -0.09f), "view");
}

// Every way an entity's eye moves reaches the camera on the next frame.
TEST_F(EntityTest, TheViewFollowsEveryMove)
{
    ASSERT_EQ(OnWorld("AddObject(Probe) { ExposeToCode(); }"), ERROR_NONE);
    Object* parent = Object::GetScriptObject();
    Entity* entity = Entity::FromObject(world->AddObject(world->Repository().GetObjectTypeFromName("Entity"), parent));
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(OnWorld("GetObject(\"Nameless\") { name = \"rider\"; Possess(); }"), ERROR_NONE);
    ExpectNear(Frame(0.1f), VECTOR3_ZERO, "start");

    OnWorld("GetObject(\"rider\") { SetPosition(VECTOR(1, 2, 3)); }");
    ExpectNear(Frame(0.1f), VECTOR3(-1.0f, -2.0f, -3.0f), "SetPosition");
    OnWorld("GetObject(\"rider\") { viewpoint = VECTOR(0, 1, 0); }");
    ExpectNear(Frame(0.1f), VECTOR3(-1.0f, -3.0f, -3.0f), "viewpoint");
    parent->SetPosition(VECTOR3(10.0f, 0.0f, 0.0f));
    ExpectNear(Frame(0.1f), VECTOR3(-11.0f, -3.0f, -3.0f), "moving parent");
    OnWorld("GetObject(\"rider\") { SetGroundedPosition(VECTOR(4, 5, 6)); }");  // nothing below: as given
    ExpectNear(Frame(0.1f), VECTOR3(-14.0f, -6.0f, -6.0f), "grounded");
    entity->GetSceneNode()->SetRadius(1.0f);  // without a mesh the body has no size to fall by
    OnWorld("GetObject(\"rider\") { AddUpdateFunction(TEST_UPDATE); }");
    Frame(0.1f);
    const VECTOR3 fallen = entity->GetSceneNode()->GetWorldPosition();
    EXPECT_LT(fallen.y, 5.0f);
    ExpectNear(Frame(0.0f), (fallen + VECTOR3_Y_AXIS) * -1.0f, "TEST_UPDATE");
}

TEST_F(EntityTest, SpinsTurnAtOneRadianPerSecond)
{
    Entity* entity = AddEntity("AddUpdateFunction(SPIN_ROLL_UPDATE); AddUpdateFunction(SPIN_YAW_UPDATE);"
                               "AddUpdateFunction(SPIN_YAW_UPDATE); AddUpdateFunction(SPIN_PITCH_UPDATE);");
    ASSERT_NE(entity, nullptr);
    engine->Update(0.25f);
    engine->Update(0.25f);
    EXPECT_NEAR(entity->Roll(), 0.5f, kTolerance);
    EXPECT_NEAR(entity->Yaw(), 1.0f, kTolerance);  // added twice, turns twice
    EXPECT_NEAR(entity->Pitch(), 0.5f, kTolerance);
    EXPECT_NEAR(entity->GetSceneNode()->GetLocalPosition().x, 10.0f * (std::sin(0.25f) + std::sin(0.5f)), kTolerance);
    const MATRIX44 expected = YawPitchRollMatrix(1.0f, 0.5f, 0.5f);
    const MATRIX44& local = entity->GetSceneNode()->GetLocalTransform();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) EXPECT_NEAR(local.m[row][column], expected.m[row][column], kTolerance);
}

// The falling test body under its drag: at long steps it still only falls, then rests on
// its radius.
TEST_F(EntityTest, TestBodyFallsWithoutTurningRoundAndLandsOnItsRadius)
{
    Entity* entity = AddEntity("SetPosition(VECTOR(0, 10, 0)); AddUpdateFunction(TEST_UPDATE);");
    ASSERT_NE(entity, nullptr);
    const float radius = 1.0f;
    entity->GetSceneNode()->SetRadius(radius);
    float height = 10.0f;
    for (int step = 0; step < 40; ++step) {
        engine->Update(0.1f);
        const float now = entity->GetSceneNode()->GetLocalPosition().y;
        EXPECT_LE(now, height) << "step " << step;
        EXPECT_LE(entity->Velocity().y, 0.0f) << "step " << step;
        height = now;
    }
    EXPECT_NEAR(height, radius, kTolerance);
}

TEST_F(EntityTest, UnmappedKeysChangeNothing)
{
    // MoveForward stays unbound (-1), as does a key name the reader does not know.
    Entity* entity = AddEntity("BindInput(IK_NOSUCHKEY, \"StrafeUp\"); AddUpdateFunction(VELOCITY_UPDATE);");
    ASSERT_NE(entity, nullptr);
    InputData unmapped{INPUT_UNMAPPED, VECTOR3(100.0f, 100.0f, 100.0f), INPUT_DOWN};
    entity->ProcessInput(&unmapped);
    engine->Update(0.1f);
    EXPECT_EQ(entity->ActionState(Entity::ACTION_MOVE_FORWARD), 0);
    EXPECT_EQ(entity->ActionState(Entity::ACTION_STRAFE_UP), 0);
    EXPECT_EQ(entity->Yaw(), 0.0f);
    ExpectNear(entity->GetSceneNode()->GetLocalPosition(), VECTOR3_ZERO, "unmoved");
}

TEST_F(EntityTest, MachineRunsOnlyWhileEnabled)
{
    for (const bool enabled : {true, false}) {
        ActionMachine machine;
        Entity* entity = AddEntity(enabled ? "" : "ai_enabled = FALSE;");
        ASSERT_NE(entity, nullptr);
        entity->SetAIStateMachine(&machine);
        EXPECT_EQ(entity->GetAIStateMachine(), &machine);
        engine->Update(0.1f);
        engine->Update(0.1f);
        EXPECT_EQ(machine.state.executed, enabled ? 2 : 0);
        OnWorld("GetObject(\"hero\") { AIStateMachine() { SetDriveThreshold(fear, 4.5); } }");
        EXPECT_EQ(machine.Threshold(), 4.5f);
        entity->RemoveFromWorld(1);
    }
}

TEST_F(EntityTest, UpdateStopsWhenTheMachineRemovedTheEntity)
{
    Vek::Log::SetLevel(Vek::LOG_MEDIUM);
    ActionMachine machine;
    Entity* entity = AddEntity("");
    ASSERT_NE(entity, nullptr);
    machine.state.action = [entity](float) { entity->RemoveFromWorld(1); };
    entity->SetAIStateMachine(&machine);
    engine->Update(0.25f);
    EXPECT_EQ(machine.state.executed, 1);
    EXPECT_EQ(entity->PoolEntry(), nullptr);
    EXPECT_EQ(entity->Age(), 0.0f);  // the rest of the update never ran on the pooled entity
    EXPECT_FALSE(entity->UpdatedOnce());
    int removed = 0;
    for (const std::string& line : Journal()) removed += line == "removed Entity 'hero'\n" ? 1 : 0;
    EXPECT_EQ(removed, 1);
}

TEST_F(EntityTest, TheMachineIsASafeReferenceClearedByActivateAndCleanup)
{
    auto machine = std::make_unique<ActionMachine>();
    Entity* entity = AddEntity("");
    ASSERT_NE(entity, nullptr);
    entity->SetAIStateMachine(machine.get());
    machine.reset();  // the host deletes its machine
    EXPECT_EQ(entity->GetAIStateMachine(), nullptr);
    engine->Update(0.1f);

    ActionMachine kept;
    entity->SetAIStateMachine(&kept);
    entity->RemoveFromWorld(1);
    EXPECT_EQ(entity->GetAIStateMachine(), nullptr);  // cleaned up
    entity->SetAIStateMachine(&kept);                 // a stale hold on the pooled entity
    Entity* again = AddEntity("");
    ASSERT_EQ(again, entity);  // the pool hands the same entity out again
    EXPECT_EQ(again->GetAIStateMachine(), nullptr);
    engine->Update(0.1f);
    EXPECT_EQ(kept.state.executed, 0);
}

TEST_F(EntityTest, NamesFindEntitiesAndMistakesAreReported)
{
    Entity* entity = AddEntity("name = \"a name longer than thirty-one characters\"; BindInput(IK_J, \"Jump\");"
                               "AIStateMachine() { } AddUpdateFunction(FLY_UPDATE);");
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->Name(), "a name longer than thirty-one c");
    EXPECT_EQ(Errors(), (Lines{
                            "*** ERROR:  unknown input binding: 'Jump' for Entity\n",
                            "*** ERROR:  entity has no ai\n",
                            "*** ERROR: invalid argument AddUpdateFunction 'FLY_UPDATE'\n",
                        }));
    EXPECT_EQ(OnWorld("GetObject(\"a name longer than thirty-one c\") { ExposeToCode(); }"), ERROR_NONE);
    EXPECT_EQ(Object::GetScriptObject(), entity);
    Journal().clear();
    OnWorld("GetObject(hero) { }");  // a word is not a name
    EXPECT_FALSE(Errors().empty());
    EXPECT_EQ(Entity::FromObject(nullptr), nullptr);
    OnWorld("AddObject(Probe) { ExposeToCode(); }");
    EXPECT_EQ(Entity::FromObject(Object::GetScriptObject()), nullptr);
}
