// The projectiles sample run by a host on the real library: the impact point it reads from
// host variable 0 is where the projectile's flight meets the crate.

#include "LoadedEngine.h"
#include "OutputText.h"

#include <cmath>
#include <string>

namespace {

constexpr float kFrame = 0.1f;

TEST(ProjectileSample, TheHostReadsWhereTheVolleyHitTheCrate)
{
    LoadedEngine engine;
    ASSERT_NE(engine.Get(), nullptr);
    engine->SetContentDirectory(VEK_CONTENT_DIR "/samples");
    ASSERT_EQ(engine->RunScript("projectiles.vek"), ERROR_NONE);

    // 20 units a second from z = 0 reach the crate's sphere (radius sqrt(3) about z = 30) in
    // the fifteenth frame: until then nothing has been hit.
    for (int frame = 0; frame < 14; ++frame) engine->Update(kFrame);
    EXPECT_NE(engine->GetVariable(0)->kind, VALUE_VECTOR);
    engine->Update(kFrame);
    const VALUE* impact = engine->GetVariable(0);
    ASSERT_EQ(impact->kind, VALUE_VECTOR);
    // Fired at height 0.5 along +z: the sphere's surface at that height.
    EXPECT_EQ(impact->vector.x, 0.0f);
    EXPECT_EQ(impact->vector.y, 0.5f);
    EXPECT_NEAR(impact->vector.z, 30.0f - std::sqrt(3.0f - 0.25f), 1e-4f);

    for (int frame = 0; frame < 30; ++frame) engine->Update(kFrame);
    const std::string log = LoadedEngine::TakeLog();
    EXPECT_TRUE(ErrorLines(log).empty()) << log;
}

} // namespace
