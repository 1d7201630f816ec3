/*
 * Drives the object camera through script text and direct input: zoom between view limits, clamped
 * yaw and pitch, mouse turning, unmapped keys, bindings shared across cameras, orbiting a host and
 * host lookup errors. Each camera is added with OnWorld and fetched back from the repository,
 * input goes straight to ProcessInput, and Run advances the engine in quarter-second steps.
 * Bindings belong to ObjectCam as a whole, so the fixture resets them around every test.
 */
#include "WorldFixture.h"

#include "platform/InputData.h"
#include "script/InputIdentifier.h"
#include "world/ObjectCam.h"
#include "world/SceneNode.h"

#include <cmath>

namespace {

constexpr float kTolerance = 1e-4f;

class ObjectCamTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Keys bound by an earlier test would otherwise still act here, since every camera reads
        // the same bindings.
        ObjectCam::ResetBindings();
        // Light is allowed but never added, which is what makes SetHostObject(Light, 0) fail its
        // lookup in the last test.
        ASSERT_EQ(OnWorld("AllowObjectType(Probe); AllowObjectType(ObjectCam); AllowObjectType(Light);"), ERROR_NONE);
    }
    void TearDown() override
    {
        ObjectCam::ResetBindings();
        WorldTest::TearDown();
    }

    // An object camera set up by script text.
    ObjectCam* AddCam(const std::string& settings)
    {
        EXPECT_EQ(OnWorld("AddObject(ObjectCam) {" + settings + "}"), ERROR_NONE);
        // The nullptr lookup has to return the camera just added; the shared-bindings test relies
        // on a second AddCam yielding a different camera.
        return static_cast<ObjectCam*>(world->Repository().FindObjectOfType("ObjectCam", nullptr));
    }

    static void Send(Object* object, const char* name, int state)
    {
        // A state of INPUT_DOWN presses the key and 0 releases it.
        InputData input{ParseInputIdentifier(name), VECTOR3_ZERO, state};
        object->ProcessInput(&input);
    }

    // Updates the world over seconds in steps of 0.25 s.
    void Run(float seconds)
    {
        // The 1e-6 slack stops rounding from adding a step: Run(1.0f) makes exactly four updates,
        // at t = 0, 0.25, 0.5 and 0.75.
        for (float t = 0.0f; t < seconds - 1e-6f; t += 0.25f) engine->Update(0.25f);
    }
};

} // namespace

TEST_F(ObjectCamTest, ZoomKeysMoveWithinTheViewLimits)
{
    ObjectCam* cam = AddCam("view_dist = 20.0; BindInput(IK_UP, \"MoveForward\"); BindInput(IK_DOWN, \"MoveBackward\");");
    ASSERT_NE(cam, nullptr);
    Send(cam, "IK_UP", INPUT_DOWN);
    Run(2.0f);
    // Holding MoveForward for 2 s takes 20 to 10, a zoom rate of 5 units a second.
    EXPECT_NEAR(cam->ViewDistance(), 10.0f, kTolerance);
    Send(cam, "IK_UP", 0);
    Run(1.0f);
    EXPECT_NEAR(cam->ViewDistance(), 10.0f, kTolerance);  // let go: no drift

    // With min_view 15 the same 2 s would reach 10 but stops at 15; 3 s of MoveBackward would then
    // reach 30 but stops at max_view 22.
    ASSERT_EQ(OnWorld("GetObject(ObjectCam, 0) { view_dist = 20.0; min_view = 15.0; max_view = 22.0; }"), ERROR_NONE);
    Send(cam, "IK_UP", INPUT_DOWN);
    Run(2.0f);
    EXPECT_NEAR(cam->ViewDistance(), 15.0f, kTolerance);
    Send(cam, "IK_UP", 0);
    Send(cam, "IK_DOWN", INPUT_DOWN);
    Run(3.0f);
    EXPECT_NEAR(cam->ViewDistance(), 22.0f, kTolerance);
}

TEST_F(ObjectCamTest, YawAndPitchStayWithinTheirLimits)
{
    ObjectCam* cam = AddCam("yaw_speed = 1.0; pitch_speed = 0.5; max_yaw = 0.5; min_pitch = -0.25;"
                            "BindInput(IK_RIGHT, \"YawRight\"); BindInput(IK_LEFT, \"YawLeft\");"
                            "BindInput(IK_S, \"PitchDown\");");
    ASSERT_NE(cam, nullptr);
    Send(cam, "IK_RIGHT", INPUT_DOWN);
    Run(0.25f);
    // yaw_speed 1.0 over one 0.25 s step gives 0.25; the next 2 s would reach 2.25, but max_yaw
    // holds it at 0.5.
    EXPECT_NEAR(cam->Yaw(), 0.25f, kTolerance);
    Run(2.0f);
    EXPECT_NEAR(cam->Yaw(), 0.5f, kTolerance);
    Send(cam, "IK_RIGHT", 0);
    Send(cam, "IK_LEFT", INPUT_DOWN);
    Run(1.0f);
    EXPECT_NEAR(cam->Yaw(), -0.5f, kTolerance);
    Send(cam, "IK_LEFT", 0);

    Send(cam, "IK_S", INPUT_DOWN);
    Run(2.0f);
    EXPECT_NEAR(cam->Pitch(), -0.25f, kTolerance);
}

TEST_F(ObjectCamTest, MouseMotionTurnsByTheDampening)
{
    ObjectCam* cam = AddCam("BindInput(IA_0, \"RPY\"); min_pitch = -0.3;");
    ASSERT_NE(cam, nullptr);
    // Here 100 on x turns yaw to -1.0 and 50 on y turns pitch toward -0.5.
    InputData motion{INPUT_MOUSE_MOTION, VECTOR3(100.0f, 50.0f, 0.0f), 0};
    cam->ProcessInput(&motion);
    EXPECT_NEAR(cam->Yaw(), -1.0f, kTolerance);
    EXPECT_NEAR(cam->Pitch(), -0.3f, kTolerance);  // -0.5, held at the limit
}

TEST_F(ObjectCamTest, UnmappedKeysNeverTriggerAMisspelledBinding)
{
    // IK_UPP does not parse: the action is bound to -1, the id unmapped keys report.
    ObjectCam* cam = AddCam("view_dist = 20.0; BindInput(IK_UPP, \"MoveForward\");");
    ASSERT_NE(cam, nullptr);
    InputData unmapped{INPUT_UNMAPPED, VECTOR3_ZERO, INPUT_DOWN};
    // The unmapped key carries -1, the id the misspelled binding holds, yet the distance stays 20.
    cam->ProcessInput(&unmapped);
    Run(1.0f);
    EXPECT_NEAR(cam->ViewDistance(), 20.0f, kTolerance);
}

TEST_F(ObjectCamTest, BindingsAreSharedByEveryObjectCamera)
{
    ObjectCam* first = AddCam("view_dist = 20.0;");
    ASSERT_NE(first, nullptr);
    ObjectCam* second = AddCam("BindInput(IK_Q, \"MoveBackward\");");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // Rebinding IK_Q to Jump returns 0 and keeps MoveBackward: the first camera, which bound
    // nothing itself, still zooms out from 20 to 25 in 1 s.
    EXPECT_EQ(second->BindInput(ParseInputIdentifier("IK_Q"), "Jump"), 0);
    Send(first, "IK_Q", INPUT_DOWN);
    Run(1.0f);
    EXPECT_NEAR(first->ViewDistance(), 25.0f, kTolerance);
}

TEST_F(ObjectCamTest, OrbitsItsHostLookingAtIt)
{
    Probe* host = AddProbe("centre");
    host->SetPosition(VECTOR3(50.0f, 10.0f, 50.0f));
    ObjectCam* cam = AddCam("view_dist = 10.0; offset = VECTOR(0.0, 5.0, 0.0);");
    ASSERT_NE(cam, nullptr);
    cam->SetHostObject(host);
    // A zero-length update places the camera without advancing any motion: 10 behind the host on
    // -Z plus the offset 5 on y gives (50, 15, 40).
    engine->Update(0.0f);
    const VECTOR3 behind = cam->GetSceneNode()->GetWorldPosition();
    EXPECT_NEAR(behind.x, 50.0f, kTolerance);
    EXPECT_NEAR(behind.y, 15.0f, kTolerance);
    EXPECT_NEAR(behind.z, 40.0f, kTolerance);

    // A quarter turn of yaw: the camera swings to +X and looks along -X at the host.
    ASSERT_EQ(OnWorld("GetObject(ObjectCam, 0) { yaw = 1.5707963; SetPosition(VECTOR(0.0, 0.0, 0.0)); }"),
              ERROR_NONE);
    InputData nothing{INPUT_MOUSE_MOTION, VECTOR3_ZERO, 0};
    ASSERT_EQ(cam->BindInput(INPUT_MOUSE_MOTION, "RPY"), 1);
    cam->ProcessInput(&nothing);  // sets the pending orientation
    engine->Update(0.0f);
    const VECTOR3 side = cam->GetSceneNode()->GetWorldPosition();
    // After the quarter turn the 10 units of view distance lie along +X, so x is 50 + 10 and z is
    // the host's 50.
    EXPECT_NEAR(side.x, 60.0f, kTolerance);
    EXPECT_NEAR(side.z, 50.0f, kTolerance);
    const MATRIX44& eye = cam->GetViewMatrix();
    EXPECT_NEAR(eye.m[2][0], -1.0f, kTolerance);  // +Z of the camera points at the host
}

TEST_F(ObjectCamTest, SetHostObjectNeedsAnObjectItCanIdentify)
{
    ASSERT_NE(AddCam(""), nullptr);
    // OnWorld still returns ERROR_NONE; the failure shows only in the two error lines and the null
    // host.
    EXPECT_EQ(OnWorld("GetObject(ObjectCam, 0) { SetHostObject(Light, 0); }"), ERROR_NONE);
    const Lines errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "*** ERROR:  'Light 0' not found\n");
    EXPECT_EQ(errors[1], "*** ERROR:  ObjectCam::SetHostObject could not get object\n");
    auto* cam = static_cast<ObjectCam*>(world->Repository().FindObjectOfType("ObjectCam", nullptr));
    EXPECT_EQ(cam->Host(), nullptr);
}
