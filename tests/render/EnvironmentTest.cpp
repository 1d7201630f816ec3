/*
 * Drives Environment through scripts and Apply: ambient light, fog and infinite lights set by
 * script, Clear restoring the defaults, light directions derived from positions, and what Apply
 * sends to the recording backend. The light limit shows at four: the rest are refused with a log
 * line.
 */
#include "RendererFixture.h"

#include "render/Environment.h"

namespace {

TEST_F(RendererTest, EnvironmentStartsWhiteUnfoggedAndClearRestoresThat)
{
    Environment environment;
    EXPECT_EQ(environment.AmbientLight().x, 1.0f);
    Run(environment, "E() { ambient_light = COLOR(0.2, 0.3, 0.4); fog_enabled = TRUE; fog_end = 50; "
                     "AddInfiniteLightSource() { color = COLOR(1, 0, 0); } }");
    EXPECT_EQ(environment.AmbientLight().y, 0.3f);
    EXPECT_EQ(environment.FogEnabled(), 1);
    ASSERT_EQ(environment.LightCount(), 1);
    // Clear removes the lights and puts back white ambient light, fog off and a fog end of 100.
    Run(environment, "E() { Clear() }");
    EXPECT_EQ(environment.LightCount(), 0);
    EXPECT_EQ(environment.AmbientLight().y, 1.0f);
    EXPECT_EQ(environment.FogEnabled(), 0);
    EXPECT_EQ(environment.FogEnd(), 100.0f);
}

TEST_F(RendererTest, InfiniteLightDirectionsComeFromPositions)
{
    Environment environment;
    Run(environment, "E() { AddInfiniteLightSource() { } AddInfiniteLightSource() { SetPosition(VECTOR(0, 6, 8)) } "
                     "AddInfiniteLightSource() { SetPosition(VECTOR(0, 6, 8)) SetPosition(VECTOR(0, 0, 0)) "
                     "SetPosition(3) specular_factor = 0.5; } }");
    ASSERT_EQ(environment.LightCount(), 3);
    // A light with no position keeps its starting direction, whose x and z are both 1, so it is
    // not unit length.
    const VECTOR3 untouched = environment.Light(0)->Direction();
    EXPECT_EQ(untouched.x, 1.0f);  // never normalised
    EXPECT_EQ(untouched.z, 1.0f);
    const VECTOR3 placed = environment.Light(1)->Direction();
    // The position (0, 6, 8) has length 10, so the direction is its negation scaled to (0, -0.6,
    // -0.8), pointing from the position toward the origin.
    EXPECT_FLOAT_EQ(placed.y, -0.6f);
    EXPECT_FLOAT_EQ(placed.z, -0.8f);
    // Both the zero vector and the bare number 3 are refused, which gives the two log lines, so
    // the direction from (0, 6, 8) remains.
    const VECTOR3 refused = environment.Light(2)->Direction();
    EXPECT_FLOAT_EQ(refused.y, -0.6f);  // the zero position left it as it was
    EXPECT_EQ(environment.Light(2)->SpecularFactor(), 0.5f);
    EXPECT_EQ(CountInLog("invalid argument InfiniteLightSource: 'SetPosition'"), 2) << LogText();
}

TEST_F(RendererTest, ApplyLoadsAmbientFogAndTheFirstFourLights)
{
    Renderer* renderer = CreateRenderer();
    Environment environment;
    Run(environment, "E() { ambient_light = COLOR(0.5, 0.5, 0.5); fog_enabled = TRUE; fog_start = 2; fog_end = 9; "
                     "AddInfiniteLightSource() { } AddInfiniteLightSource() { } AddInfiniteLightSource() { } "
                     "AddInfiniteLightSource() { } AddInfiniteLightSource() { } }");
    Recorder(renderer).TakeCalls();
    environment.Apply(renderer);
    environment.Apply(renderer);
    // Two applies with four lights sent each time give eight directional lights; the fifth light
    // is never sent.
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"setDirectionalLight"}).size(), 8u);
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"applyAmbientLight(0.5 0.5 0.5 1)"}).size(), 2u);
    // Although Apply ran twice, fog reached the backend only once, with a white colour and start
    // and end 2 and 9.
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"applyFog"}), (std::vector<std::string>{"applyFog(1 1 1 0, 2, 9)"}));
    EXPECT_EQ(renderer->FogEnabled(), 1);
    // Both applies together log one warning, while the apply after a sixth light is added logs one
    // more.
    EXPECT_EQ(CountInLog("too many lights"), 1);
    Run(environment, "E() { AddInfiniteLightSource() { } }");
    environment.Apply(renderer);
    EXPECT_EQ(CountInLog("too many lights"), 2);
    EXPECT_EQ(renderer->EnvironmentLightCount(), 4);
    // The four environment lights take every slot, leaving none free.
    EXPECT_EQ(renderer->FreeLightSlots(), 0);
}

TEST_F(RendererTest, WithFogOffMaterialsSendNoFog)
{
    Renderer* renderer = CreateRenderer();
    Environment environment;
    environment.Apply(renderer);
    Recorder(renderer).TakeCalls();
    // FOG is asked for, but the environment left fog off, so neither a render flag nor fog is
    // recorded.
    renderer->SetRenderFlags(RenderFlags::LIGHTING | RenderFlags::Z_READ | RenderFlags::Z_WRITE | RenderFlags::FOG);
    EXPECT_TRUE(Only(Recorder(renderer).Calls(), {"setRenderFlag", "applyFog"}).empty());
}

} // namespace
