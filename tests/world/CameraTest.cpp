/*
 * Tests the camera component inside a world fixture. It covers a projection taken from the window
 * size, a view and frustum that invert a host probe's placement, shake effects configured from
 * parsed script blocks, and what happens when the host is lost. SetUp creates the camera and then
 * allows Probe objects. Each test makes a probe take camera control, runs engine->Update and reads
 * Projection, View, Eye or the frustum planes. Effects are added through the host, so a probe must
 * hold CAMERA_HOST before AddCameraEffect returns an effect.
 */
#include "WorldFixture.h"

#include "world/Camera.h"
#include "world/CameraEffect.h"
#include "world/Frustum.h"
#include "world/SceneNode.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kTolerance = 1e-4f;
// cot(pi / 8): the projection's h for the camera's field of view of pi / 4.
constexpr float kH = 2.4142135f;

class CameraTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        camera = static_cast<Camera*>(engine->CreateComponent(CAMERA, nullptr));
        ASSERT_NE(camera, nullptr);
        // HostAt adds probes, so the Probe type must be allowed in the world first.
        ASSERT_EQ(OnWorld("AllowObjectType(Probe);"), ERROR_NONE);
    }

    Probe* HostAt(const VECTOR3& position)
    {
        Probe* host = AddProbe("host");
        host->SetPosition(position);
        // Taking control sets CAMERA_HOST on this probe. A later probe that takes control clears
        // the flag here and drops this host's effects.
        host->TakeCameraControl();
        return host;
    }

    Camera* camera = nullptr;
};

} // namespace

TEST_F(CameraTest, ProjectionFollowsTheWindowAndIs800By600WithoutOne)
{
    // With no window the size is 800 by 600, so m00 is 600/800 = 0.75 times kH. The m22 and m32
    // entries fit near 1 and far 2000: 2000 / (2000 - 1) and -(1 x 2000) / 1999.
    EXPECT_NEAR(camera->Projection().m[0][0], 0.75f * kH, kTolerance);
    EXPECT_NEAR(camera->Projection().m[1][1], kH, kTolerance);
    EXPECT_NEAR(camera->Projection().m[2][2], 2000.0f / 1999.0f, kTolerance);
    EXPECT_EQ(camera->Projection().m[2][3], 1.0f);
    EXPECT_NEAR(camera->Projection().m[3][2], -2000.0f / 1999.0f, kTolerance);
    EXPECT_EQ(camera->Projection().m[3][3], 1.0f);

    // At 1000 by 500 the ratio is 500/1000, so m00 drops to 0.5 x kH. Resizing back to 800 by 600
    // restores 0.75.
    engine->WindowResized(1000, 500);
    EXPECT_NEAR(camera->Projection().m[0][0], 0.5f * kH, kTolerance);
    engine->WindowResized(800, 600);
    EXPECT_NEAR(camera->Projection().m[0][0], 0.75f * kH, kTolerance);
}

TEST_F(CameraTest, ViewIsTheInverseOfTheHostsPlacement)
{
    // The host is unrotated, so the view's translation row is simply the negated position (-10,
    // -2, 3). One Update is needed before the camera picks up the host.
    Probe* host = HostAt(VECTOR3(10.0f, 2.0f, -3.0f));
    EXPECT_TRUE(host->HasFlag(CAMERA_HOST));
    engine->Update(0.0f);
    EXPECT_NEAR(camera->Position().x, 10.0f, kTolerance);
    EXPECT_NEAR(camera->View().m[3][0], -10.0f, kTolerance);
    EXPECT_NEAR(camera->View().m[3][1], -2.0f, kTolerance);
    EXPECT_NEAR(camera->View().m[3][2], 3.0f, kTolerance);

    // Near plane: its value is the distance in front of the eye (less a sliver for m44 = 1).
    const FRUSTUM& frustum = camera->GetFrustum();
    // The eye sits at z = -3, so the point at z = 2 is 5 units ahead along +z.
    EXPECT_NEAR(NearDistance(frustum, VECTOR3(10.0f, 2.0f, 2.0f)), 5.0f - 0.00025f, 1e-3f);
    // With m44 = 1 the far plane lies near 4000 units out: 3000 in front is still inside.
    EXPECT_GT(PlaneValue(frustum.planes[1], VECTOR3(10.0f, 2.0f, 2997.0f)), 0.0f);
    // 4100 units out lies past the far plane, which is near 4000.
    EXPECT_LT(PlaneValue(frustum.planes[1], VECTOR3(10.0f, 2.0f, 4100.0f)), 0.0f);
    // A point far off to the right is outside the right plane, one ahead inside all.
    EXPECT_LT(PlaneValue(frustum.planes[2], VECTOR3(500.0f, 2.0f, 10.0f)), 0.0f);
    for (const VECTOR4& plane : frustum.planes) EXPECT_GT(PlaneValue(plane, VECTOR3(10.0f, 2.0f, 50.0f)), 0.0f);
}

TEST_F(CameraTest, RollEffectFadesOverItsLifetimeAndThenGoes)
{
    Probe* host = HostAt(VECTOR3_ZERO);
    CameraEffect* effect = host->AddCameraEffect();
    ASSERT_NE(effect, nullptr);
    CommandTree block;
    const char* text = "This(){ frequency = 10.0; lifetime = 2.0; }";
    ASSERT_EQ(block.Parse(text, static_cast<int>(std::strlen(text))), ERROR_NONE);
    camera->ConfigureEffect(effect, block.Children());

    engine->Update(0.5f);
    // After 0.5 s at frequency 10 the shake is sin(10 x 0.5) = sin(5). With 1.5 s of the 2 s
    // lifetime left the fade is 0.75, and the roll turns the eye's first row to (cos roll, sin
    // roll).
    const float roll = std::sin(5.0f) * 0.75f;
    EXPECT_NEAR(camera->Eye().m[0][0], std::cos(roll), kTolerance);
    EXPECT_NEAR(camera->Eye().m[0][1], std::sin(roll), kTolerance);
    EXPECT_EQ(camera->EffectCount(), 1u);
    // What objects see through the component interface is the shaken eye.
    const CameraComponent* component = CameraComponent::Get();
    ASSERT_EQ(component, camera);
    EXPECT_EQ(component->GetEye().m[0][1], camera->Eye().m[0][1]);
    EXPECT_EQ(component->GetPosition().x, camera->Position().x);
    // The effect's age is now 0.5 + 1.6 = 2.1 s, past its lifetime of 2, so it is removed and the
    // eye returns to identity.
    engine->Update(1.6f);
    EXPECT_EQ(camera->EffectCount(), 0u);
    EXPECT_NEAR(camera->Eye().m[0][0], 1.0f, kTolerance);
}

TEST_F(CameraTest, ZeroAxisAndSingularEyeKeepAFiniteView)
{
    Probe* host = HostAt(VECTOR3(5.0f, 0.0f, 0.0f));
    CommandTree block;
    const char* text = "This(){ axis = VECTOR(0.0, 0.0, 0.0); }";
    ASSERT_EQ(block.Parse(text, static_cast<int>(std::strlen(text))), ERROR_NONE);
    // The block sets a zero rotation axis. The following checks show the view translation stays
    // finite at -5.
    camera->ConfigureEffect(camera->GetHost()->AddCameraEffect(), block.Children());
    engine->Update(0.25f);
    EXPECT_NEAR(camera->View().m[3][0], -5.0f, kTolerance);

    // A host squashed flat cannot be inverted: the previous view and frustum stay.
    host->SetTransform(MATRIX44(0.0f));
    engine->Update(0.25f);
    EXPECT_NEAR(camera->View().m[3][0], -5.0f, kTolerance);
    for (const VECTOR4& plane : camera->GetFrustum().planes) EXPECT_TRUE(std::isfinite(plane.w));
}

TEST_F(CameraTest, LoopingEffectMovesWithoutEndingAndANewHostDropsIt)
{
    Probe* host = HostAt(VECTOR3_ZERO);
    CommandTree block;
    const char* text = "This(){ looping = TRUE; frequency = 1.0; lifetime = 0.5; }";
    ASSERT_EQ(block.Parse(text, static_cast<int>(std::strlen(text))), ERROR_NONE);
    camera->ConfigureEffect(host->AddCameraEffect(), block.Children());
    engine->Update(1.0f);
    // At t = 1 with frequency 1 the roll is sin(1) at full strength. Looping keeps it at full
    // strength even though the lifetime of 0.5 s has passed.
    EXPECT_NEAR(camera->Eye().m[0][1], std::sin(std::sin(1.0f)), kTolerance);  // not faded
    engine->Update(1.0f);
    EXPECT_EQ(camera->EffectCount(), 1u);

    Probe* other = AddProbe("other");
    other->TakeCameraControl();
    // A new host taking control drops the old host's effects.
    EXPECT_EQ(camera->EffectCount(), 0u);
    EXPECT_FALSE(host->HasFlag(CAMERA_HOST));
    EXPECT_TRUE(other->HasFlag(CAMERA_HOST));
    EXPECT_EQ(host->AddCameraEffect(), nullptr);  // not the host: nothing added
}

TEST_F(CameraTest, LosingTheWorldClearsTheHost)
{
    HostAt(VECTOR3(1.0f, 0.0f, 0.0f));
    Vek::Log::SetLevel(Vek::LOG_MEDIUM);
    // Removing the WORLD component makes the camera let go of its host and log a message at medium
    // level. The fixture's world pointer is cleared because the component is gone.
    engine->RemoveComponent(WORLD);
    world = nullptr;
    EXPECT_EQ(camera->GetHost(), nullptr);
    bool logged = false;
    for (const std::string& line : Journal()) logged = logged || line == "(Camera ignoring host)\n";
    EXPECT_TRUE(logged);
    // With no host the eye stays at the origin.
    engine->Update(0.1f);  // no host: the eye at the origin
    EXPECT_NEAR(camera->Position().x, 0.0f, kTolerance);
}
