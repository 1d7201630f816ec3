// Particle effects and weather through a recording renderer: releases and their bounds, the
// order of the random draws, motion, fading, drawing, wrapping and culling, and the
// bounding-area command.

#include "EffectsFixture.h"

#include "render/AtmosphericParticles.h"
#include "render/Material.h"
#include "render/Particles.h"
#include "world/SceneNode.h"

#include <cstdlib>

namespace {

// Each helper adds an effect by its class name and runs the given script at once, so a script
// ending in ReleaseParticles leaves live particles before the test's first Update; tests then
// drive the effect with Update and Draw and read back its particles and primitive info.
class ParticlesTest : public EffectsTest {
protected:
    Particles* AddEffect(const std::string& script = "") { return Add<Particles>("Particles", script); }
    AtmosphericParticles* AddWeather(const std::string& script = "")
    {
        return Add<AtmosphericParticles>("AtmosphericParticles", script);
    }

    // Steps the effect as the world does, in steps of at most a second.
    static void Advance(Particles* effect, float seconds)
    {
        // For 2.4 seconds this runs updates of 1, 1 and 0.4; for 0 seconds it runs none, which is
        // why callers needing a zero-length update call Update(0) themselves.
        while (seconds > 0.0f) {
            const float step = seconds < 1.0f ? seconds : 1.0f;
            effect->Update(step);
            seconds -= step;
        }
    }
};

} // namespace

// With the default life of 3, two updates of 1.5 bring every particle exactly to its life and all
// ten survive; only the extra 0.01 kills them, and an effect with no live particles leaves the
// world.
TEST_F(ParticlesTest, ATenParticleBurstDiesAfterItsLifeAndTakesTheEffectOutOfTheWorld)
{
    Particles* effect = AddEffect("mass = 0.0; ReleaseParticles(10, FALSE);");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->LiveCount(), 10u);
    effect->Update(1.5f);
    effect->Update(1.5f);  // age 3: not yet past the life
    EXPECT_EQ(effect->LiveCount(), 10u);
    EXPECT_EQ(Live("Particles"), 1u);
    effect->Update(0.01f);
    EXPECT_EQ(Live("Particles"), 0u);
}

// Delayed particles start with an age between minus one life and zero; only those already at age
// zero are drawn, as two triangles each.
TEST_F(ParticlesTest, DelayedParticlesWaitUpToOneLifeAndAreNotDrawnBeforeBirth)
{
    Particles* effect = AddEffect("ReleaseParticles(10, TRUE);");
    int waiting = 0;
    for (std::uint32_t i = 0; i < effect->LiveCount(); ++i) {
        const float age = effect->ParticleAt(i).age;
        EXPECT_LE(age, 0.0f);
        EXPECT_GE(age, -3.0f);
        waiting += age < 0.0f;
    }
    effect->Draw(renderer);
    EXPECT_EQ(effect->GetPrimitiveInfo()->primitiveCount, 2u * static_cast<unsigned>(10 - waiting));
}

// With lives of 0.5 to 1.5 and steps of 0.25, deaths fall in many different frames; the count is
// checked after every update, so a death must be refilled within that same update, never one frame
// later.
TEST_F(ParticlesTest, LoopingKeepsTheCountByReplacingEachDeathInTheSameUpdate)
{
    Particles* effect = AddEffect("looping = TRUE; life = 1.0; life_r = 0.5; ReleaseParticles(20, FALSE);");
    for (int frame = 0; frame < 30; ++frame) {
        effect->Update(0.25f);
        ASSERT_EQ(effect->LiveCount(), 20u) << "frame " << frame;
    }
    EXPECT_EQ(Live("Particles"), 1u);
}

// The capacity is 100: the second release of 60 only fills the 40 free places and logs nothing,
// while 150 exceeds the capacity itself and logs one error without adding any particle.
TEST_F(ParticlesTest, ReleasesEmitAtMostTheFreeRoomAndReportOnlyAboveTheCapacity)
{
    Particles* effect = AddEffect("ReleaseParticles(60, FALSE);");
    EXPECT_TRUE(Errors().empty());
    // Added to live particles: only the 40 that fit.
    EXPECT_EQ(Run(effect, "ReleaseParticles(60, FALSE);"), ERROR_NONE);
    EXPECT_EQ(effect->LiveCount(), 100u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Run(effect, "ReleaseParticles(150, FALSE);"), ERROR_NONE);
    EXPECT_EQ(effect->LiveCount(), 100u);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"*** ERROR:  too many particles for effect\n"}));
    effect->Draw(renderer);
    // 100 particles give 200 triangles, 600 indices (six per quad) and 400 vertices (four per
    // quad).
    EXPECT_EQ(effect->GetPrimitiveInfo()->primitiveCount, 200u);
    EXPECT_EQ(effect->GetPrimitiveInfo()->indexCount, 600u);
    EXPECT_EQ(effect->GetPrimitiveInfo()->vertexArray->WrittenCount(), 400u);
    EXPECT_EQ(effect->GetPrimitiveInfo()->vertexArray->Count(), 400u);
    EXPECT_TRUE(IsDrawable(effect->GetPrimitiveInfo()));
    // A count that is no integer does nothing and says nothing.
    Run(effect, "ReleaseParticles(2.5, FALSE);");
    EXPECT_EQ(Errors().size(), 1u);
}

// Each emission draws once per quantity, ranges of 0 included, in a fixed order.
TEST_F(ParticlesTest, EmissionDrawsDirectionSpeedLifeMassSizeGrowthSpinSignAndDelayInOrder)
{
    // uniform maps the i-th fraction into [-r, r): a fraction of 0.75 with r = 0.5 gives 0.25.
    // Indices 0 to 2 are direction, 3 speed, 4 life, 5 mass, 6 size, 7 growth, 8 spin, 9 the spin
    // sign and 10 the delay.
    const std::vector<float> u = Fractions(14);
    auto uniform = [&](int i, float r) { return u[static_cast<std::size_t>(i)] * 2.0f * r - r; };
    Particles* effect = AddEffect("direction = VECTOR(0, 0, 2); direction_r = 0.5; speed = 2.0; speed_r = 0.5; "
                                  "life = 4.0; life_r = 0.25; mass = 0.2; size = 0.5; size_r = 0.1; "
                                  "growth = 0.0; spin = 1.0; spin_r = 0.5;");
    Random::Reset();
    ASSERT_EQ(Run(effect, "ReleaseParticles(1, TRUE);"), ERROR_NONE);
    const Particle& particle = effect->ParticleAt(0);
    VECTOR3 direction(uniform(0, 0.5f), uniform(1, 0.5f), 2.0f + uniform(2, 0.5f));
    direction.Normalize();
    ExpectNear(particle.velocity, direction * (2.0f * (1.0f + uniform(3, 0.5f))), 1e-6f);
    EXPECT_FLOAT_EQ(particle.life, 4.0f * (1.0f + uniform(4, 0.25f)));
    EXPECT_FLOAT_EQ(particle.mass, 0.2f);  // mass_r 0 still draws (5)
    EXPECT_FLOAT_EQ(particle.size, 0.5f * (1.0f + uniform(6, 0.1f)));
    EXPECT_FLOAT_EQ(particle.growth, 0.0f);  // (7)
    const float spin = 1.0f * (1.0f + uniform(8, 0.5f));
    EXPECT_FLOAT_EQ(particle.spin, u[9] < 0.5f ? -spin : spin);
    EXPECT_FLOAT_EQ(particle.age, -(u[10] * 4.0f));  // the property's life, not the particle's
    // The next fraction being u[11] proves one emission makes exactly eleven draws.
    EXPECT_FLOAT_EQ(Random::NextFraction(), u[11]);

    // Weather draws its position in the box first and has no delay.
    AtmosphericParticles* weather = AddWeather();
    Random::Reset();
    ASSERT_EQ(Run(weather, "ReleaseParticles(1, TRUE);"), ERROR_NONE);
    const Particle& drop = weather->ParticleAt(0);
    // The three position fractions map into the default box of -100 to 100; a fraction of 0.25
    // gives -50.
    ExpectNear(drop.position, {u[0] * 200.0f - 100.0f, u[1] * 200.0f - 100.0f, u[2] * 200.0f - 100.0f});
    EXPECT_EQ(drop.age, 0.0f);
    // Three position draws plus the ten draws from direction to spin sign, with no delay draw,
    // leave u[13] as the next fraction.
    EXPECT_FLOAT_EQ(Random::NextFraction(), u[3 + 10]);
}

// The sign is drawn per particle with even odds; bounds of 30 and 70 out of 100 leave a wide
// margin for chance.
TEST_F(ParticlesTest, SpinTurnsHalfTheParticlesEachWay)
{
    Particles* effect = AddEffect("spin = 1.0; ReleaseParticles(100, FALSE);");
    int positive = 0;
    for (std::uint32_t i = 0; i < effect->LiveCount(); ++i) {
        const float spin = effect->ParticleAt(i).spin;
        ASSERT_EQ(std::fabs(spin), 1.0f);
        positive += spin > 0.0f;
    }
    EXPECT_GT(positive, 30);
    EXPECT_LT(positive, 70);
}

// The default weather has no direction at all: its particles stand still instead of
// becoming NaN.
TEST_F(ParticlesTest, AZeroDirectionGivesVelocityZero)
{
    AtmosphericParticles* weather = AddWeather("ReleaseParticles(50, FALSE);");
    // The effect, with no direction range, also gets zero velocity.
    Particles* effect = AddEffect("direction_r = 0.0; ReleaseParticles(5, FALSE);");
    for (std::uint32_t i = 0; i < weather->LiveCount(); ++i) ExpectNear(weather->ParticleAt(i).velocity, VECTOR3_ZERO, 0.0f);
    for (std::uint32_t i = 0; i < effect->LiveCount(); ++i) ExpectNear(effect->ParticleAt(i).velocity, VECTOR3_ZERO, 0.0f);
    weather->Update(0.5f);
    weather->Draw(renderer);
    // 50 drops give 100 triangles and 200 vertices, all of which must be finite after motion.
    EXPECT_EQ(weather->GetPrimitiveInfo()->primitiveCount, 100u);
    EXPECT_TRUE(AllFinite(weather->GetPrimitiveInfo(), 200));
}

TEST_F(ParticlesTest, MotionFollowsGravityTimesMassAndGrowthKillsAtSizeZero)
{
    Particles* effect = AddEffect("SetPosition(VECTOR(1, 2, 3)); direction = VECTOR(1, 0, 0); direction_r = 0.0; "
                                  "speed = 2.0; mass = 0.5; size = 1.0; growth = -0.6;");
    // Without this update the release would start from the old node position instead of (1, 2, 3).
    effect->Update(0.0f);  // the pending position reaches the node
    ASSERT_EQ(Run(effect, "ReleaseParticles(1, FALSE);"), ERROR_NONE);
    effect->Update(1.0f);
    const Particle& particle = effect->ParticleAt(0);
    // Velocity gains gravity times mass first, y = -9.83 x 0.5 = -4.915, and position then moves
    // by the new velocity, as the next check shows.
    ExpectNear(particle.velocity, {2.0f, -9.83f * 0.5f, 0.0f});
    ExpectNear(particle.position, VECTOR3(1.0f, 2.0f, 3.0f) + particle.velocity);
    // Size 1 plus growth -0.6 over one second gives 0.4; one more second would reach -0.2, so the
    // particle dies.
    EXPECT_FLOAT_EQ(particle.size, 0.4f);
    // The bounding sphere follows the cloud: distance from the object plus the size.
    EXPECT_NEAR(effect->GetSceneNode()->GetBoundingVolume().Radius(), particle.velocity.Length() + 0.4f, 1e-4f);
    effect->Update(1.0f);
    EXPECT_EQ(Live("Particles"), 0u);
}

struct FadeCase {
    const char* settings;
    float seconds;  // of a life of 4
    float alpha;
};

const FadeCase kFades[] = {
    {"", 1.0f, 0.75f},  // fades out over the whole life
    {"", 3.0f, 0.25f},
    {"fade_in = 0.2;", 0.4f, 0.5f},   // rising over the first fifth
    {"fade_in = 0.2;", 0.8f, 1.0f},   // the top at fade_in x life...
    {"fade_in = 0.2;", 2.4f, 0.5f},   // ...falling from there to the end
    {"fade_point = 0.5;", 1.0f, 1.0f},
    {"fade_point = 0.5;", 3.0f, 0.5f},
    {"fade_point = 1.0;", 3.0f, 1.0f},
    {"fade_point = 1.0;", 4.0f, 0.0f},  // a fade-out without length: 0, not 0 / 0
    {"fade_point = 2.0;", 4.0f, 1.0f},
    {"life = 0.0;", 0.0f, 0.0f},        // in a paused world
    {"life = 0.0; fade_in = 0.5;", 0.0f, 0.0f},
};

TEST_F(ParticlesTest, AlphaFadesInAndOutAndStaysFiniteWithoutAFadeLength)
{
    // Each case builds a fresh effect and removes it at the end, so the next case starts from a
    // pooled object without particles.
    for (const FadeCase& fade : kFades) {
        SCOPED_TRACE(std::string(fade.settings) + " after " + std::to_string(fade.seconds));
        Particles* effect = AddEffect(std::string("life = 4.0; mass = 0.0; ") + fade.settings +
                                      " ReleaseParticles(1, FALSE);");
        Advance(effect, fade.seconds);
        // Advance makes no update for zero seconds, so this one update computes the alpha.
        if (fade.seconds == 0.0f) effect->Update(0.0f);
        ASSERT_EQ(effect->LiveCount(), 1u);
        EXPECT_NEAR(effect->ParticleAt(0).alpha, fade.alpha, 1e-5f);
        effect->RemoveFromWorld(1);
    }
}

// The default fade point is 0; a fade_in of 0.2 lies above it, and the update lifts the fade point
// to 0.2.
TEST_F(ParticlesTest, AFadeInAboveTheFadePointRaisesTheProperty)
{
    Particles* effect = AddEffect("fade_in = 0.2; ReleaseParticles(1, FALSE);");
    effect->Update(0.1f);
    EXPECT_FLOAT_EQ(effect->FadePoint(), 0.2f);
}

// The default life of 3 makes alpha 1 - 0.75 / 3 = 0.75, and the colour is scaled by it: (1, 0.5,
// 0) becomes (0.75, 0.375, 0) with alpha 0.75. Size 2 puts the quad corners at plus and minus 1.
TEST_F(ParticlesTest, QuadsFaceTheCameraAndCarryTheFadedColour)
{
    Particles* effect = AddEffect("size = 2.0; mass = 0.0; speed = 0.0; color = VECTOR(1, 0.5, 0, 1); "
                                  "ReleaseParticles(1, FALSE);");
    effect->Update(0.75f);  // alpha 0.75
    effect->Draw(renderer);
    const PrimitiveInfo* info = effect->GetPrimitiveInfo();
    ASSERT_EQ(info->primitiveCount, 2u);
    // Without a camera the quad lies in the world's x-y plane.
    ExpectNear(PositionOf(info, 0), {-1.0f, 1.0f, 0.0f});
    ExpectNear(PositionOf(info, 2), {1.0f, -1.0f, 0.0f});
    EXPECT_EQ(*info->vertexArray->GetColor(0), renderer->ColorToVertexColor(0.75f, 0.375f, 0.0f, 0.75f));
    EXPECT_EQ(info->vertexArray->GetTexCoord(1, 0)[0], 1.0f);
    EXPECT_EQ(info->vertexArray->GetTexCoord(1, 0)[1], 1.0f);
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_TRANSPARENT), 1);

    // A camera turned a quarter about y: right becomes -z.
    CameraAt({0.0f, 0.0f, -10.0f}, RotationAboutAxis(VECTOR3_Y_AXIS, 1.5707964f));
    effect->Draw(renderer);
    const VECTOR3 right = VECTOR3_X_AXIS.Rotated(CameraComponent::Get()->GetEye());
    // The step from vertex 0 to vertex 1 is the camera's right axis times the size of 2.
    ExpectNear(PositionOf(info, 1) - PositionOf(info, 0), right * 2.0f);
}

TEST_F(ParticlesTest, ScriptValuesBeyondTheFloatsWriteNoVertexThatIsNotFinite)
{
    // 1.0e39 lies beyond the float range; each setting runs three looping frames, and every
    // written vertex must stay finite.
    const char* kSettings[] = {"speed = 1.0e39;", "size = 1.0e39;", "growth = 1.0e39;", "spin = 1.0e39;",
                               "direction = VECTOR(1.0e39, 0, 0);", "color = VECTOR(1.0e39, 1, 1, 1);",
                               "mass = 1.0e39;", "life = 1.0e39; fade_in = 1.0e39;"};
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        Particles* effect = AddEffect(std::string(settings) + " looping = TRUE; ReleaseParticles(10, FALSE);");
        for (int frame = 0; frame < 3; ++frame) {
            effect->Update(0.5f);
            effect->Draw(renderer);
            const PrimitiveInfo* info = effect->GetPrimitiveInfo();
            EXPECT_TRUE(AllFinite(info, info->vertexArray->WrittenCount()));
        }
        effect->RemoveFromWorld(1);
    }
}

TEST_F(ParticlesTest, WeatherWrapsBackIntoTheBoxHoweverFarItMoves)
{
    // 1000 units a second through a box of 20: fifty extents in one update.
    AtmosphericParticles* weather =
        AddWeather("SetBoundingArea(10); direction = VECTOR(0, 0, 1); speed = 1000.0; ReleaseParticles(30, FALSE);");
    for (int frame = 0; frame < 3; ++frame) {
        weather->Update(1.0f);
        for (std::uint32_t i = 0; i < weather->LiveCount(); ++i) {
            const VECTOR3& p = weather->ParticleAt(i).position;
            ASSERT_GE(p.z, -10.0f);
            ASSERT_LE(p.z, 10.0f);
        }
    }
    // 25 lies 15 past the maximum and one extent back gives 5; -31 needs two extents and gives 9;
    // 10 equals the maximum and stays.
    EXPECT_FLOAT_EQ(WrapIntoBox(25.0f, -10.0f, 10.0f, 20.0f), -15.0f + 20.0f);
    EXPECT_FLOAT_EQ(WrapIntoBox(-31.0f, -10.0f, 10.0f, 20.0f), 9.0f);
    EXPECT_FLOAT_EQ(WrapIntoBox(10.0f, -10.0f, 10.0f, 20.0f), 10.0f);
    EXPECT_TRUE(std::isinf(WrapIntoBox(INFINITY, -10.0f, 10.0f, 20.0f)));  // left alone, no endless loop
    EXPECT_TRUE(std::isnan(WrapIntoBox(NAN, -10.0f, 10.0f, 20.0f)));
    // Particles that can no longer be placed are not drawn.
    AtmosphericParticles* wild = AddWeather("direction = VECTOR(1, 0, 0); speed = 1.0e39; ReleaseParticles(5, FALSE);");
    wild->Update(1.0f);
    wild->Draw(renderer);
    EXPECT_EQ(wild->GetPrimitiveInfo()->primitiveCount, 0u);
}

TEST_F(ParticlesTest, WeatherDrawsAroundTheCameraAndOnlyWhatTheFrustumHolds)
{
    AtmosphericParticles* weather = AddWeather("ReleaseParticles(400, FALSE);");
    // The camera one extent and a bit away: the same pattern, shifted into the tiled box.
    Camera* camera = CameraAt({230.0f, 0.0f, 0.0f});
    weather->Draw(renderer);
    const FRUSTUM& frustum = camera->GetFrustum();
    std::uint32_t expected = 0;
    for (std::uint32_t i = 0; i < weather->LiveCount(); ++i) {
        VECTOR3 p = weather->ParticleAt(i).position + VECTOR3(200.0f, 0.0f, 0.0f);
        // A position shifted by one extent is shifted by another if it still lies below 130, which
        // reproduces the tile placement the draw uses.
        if (p.x < 130.0f) p.x += 200.0f;
        bool inside = true;
        for (const VECTOR4& plane : frustum.planes) inside = inside && PlaneValue(plane, p) >= 0.0f;
        expected += inside ? 1u : 0u;
    }
    const PrimitiveInfo* info = weather->GetPrimitiveInfo();
    EXPECT_GT(expected, 0u);
    EXPECT_LT(expected, 400u);
    // Only particles inside every frustum plane count, two triangles each; the bounds check that
    // some are culled and some are kept.
    EXPECT_EQ(info->primitiveCount, 2 * expected);
    for (std::uint32_t v = 0; v < info->vertexArray->WrittenCount(); ++v) {
        const VECTOR3 p = PositionOf(info, v);
        EXPECT_GE(p.x, 130.0f - 0.01f);
        EXPECT_LE(p.x, 330.0f + 0.01f);
        EXPECT_GE(p.z, -0.01f);  // in front of the camera
    }
}

struct BoundingArea {
    const char* value;
    VECTOR3 maximum;  // (0, 0, 0): refused, the box unchanged
};

// A negative size gives its absolute value; a zero component, a value beyond the float range and a
// string are refused.
const BoundingArea kAreas[] = {
    {"50", {50, 50, 50}},  // an integer, as scripts write it
    {"2.5", {2.5f, 2.5f, 2.5f}},
    {"VECTOR(10, 50, 10)", {10, 50, 10}},
    {"-5.0", {5, 5, 5}},  // the size of a negative value, never an inverted box
    {"VECTOR(-1, 2, -3)", {1, 2, 3}},
    {"0", {0, 0, 0}},
    {"VECTOR(1, 0, 1)", {0, 0, 0}},
    {"1.0e39", {0, 0, 0}},
    {"VECTOR(1, -1.0e39, 1)", {0, 0, 0}},
    {"\"wide\"", {0, 0, 0}},
};

TEST_F(ParticlesTest, SetBoundingAreaTakesSizesAndRefusesZeroAndNonFiniteOnes)
{
    for (const BoundingArea& area : kAreas) {
        SCOPED_TRACE(area.value);
        // Clearing the log first leaves only this case's error for Errors.
        EffectsLog().clear();
        AtmosphericParticles* weather = AddWeather();
        const ERROR_CODE result = Run(weather, std::string("SetBoundingArea(") + area.value + ");");
        const bool refused = area.maximum.x == 0.0f;
        // A refused value keeps the default box of plus and minus 100, and any box's minimum is
        // minus its maximum and its extent twice its maximum.
        const VECTOR3 maximum = refused ? VECTOR3(100.0f) : area.maximum;
        EXPECT_EQ(result, refused ? ERROR_INVALID_ARGUMENT : ERROR_NONE);
        if (refused) {
            EXPECT_EQ(Errors(), (std::vector<std::string>{"*** ERROR: invalid argument SetBoundingArea\n"}));
        }
        ExpectNear(weather->BoxMaximum(), maximum, 0.0f);
        ExpectNear(weather->BoxMinimum(), maximum * -1.0f, 0.0f);
        ExpectNear(weather->BoxExtent(), maximum * 2.0f, 0.0f);
        weather->RemoveFromWorld(1);
    }
}

// A pooled effect comes back with no particles and the same material object and id, but its passes
// are emptied and its flags reset to depth reading with alpha blending.
TEST_F(ParticlesTest, AReusedEffectStartsEmptyWithDefaultsAndItsMaterialReset)
{
    Particles* effect = AddEffect("looping = TRUE; ReleaseParticles(5, FALSE); Material() { AddPass() { } }");
    Material* material = effect->GetMaterial();
    const std::uint32_t id = material->id;
    ASSERT_EQ(material->PassCount(), 1);
    effect->RemoveFromWorld(1);
    Particles* again = AddEffect();
    ASSERT_EQ(again, effect);  // from the pool
    EXPECT_EQ(again->LiveCount(), 0u);
    EXPECT_EQ(again->GetMaterial(), material);
    EXPECT_EQ(material->id, id);
    EXPECT_EQ(material->PassCount(), 0);
    EXPECT_EQ(material->renderFlags, RenderFlags::Z_READ | RenderFlags::ALPHABLEND);
}

// Activating an effect adds one to the count PrimitiveInfosRebuilt reports, and deleting it must
// bring the count back, so a device reset finds no entry left by a deleted effect.
TEST_F(ParticlesTest, ADestroyedEffectLeavesNoPrimitiveInfoBehindForADeviceReset)
{
    const int before = PrimitiveInfosRebuilt();
    {
        Particles* effect = static_cast<Particles*>(Particles::Create());
        effect->Activate(nullptr, nullptr, nullptr);
        EXPECT_EQ(PrimitiveInfosRebuilt(), before + 1);
        delete effect;
    }
    EXPECT_EQ(PrimitiveInfosRebuilt(), before);
}
