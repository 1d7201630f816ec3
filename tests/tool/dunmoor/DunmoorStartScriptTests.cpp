// Dunmoor's shipped scripts run by the engine itself, in this process and without a window
// (the components that need one fail; the world, its terrain and its camera work).

#include "host/VekEngine.h"
#include "platform/InputData.h"
#include "script/InputIdentifier.h"
#include "terrain/TerrainObject.h"
#include "world/Camera.h"
#include "world/ObjectCam.h"
#include "world/ObjectRepository.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kStep = 0.05f;  // seconds per update

class DunmoorStartScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectCam::ResetBindings();
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetContentDirectory(DUNMOOR_DATA_DIR);
        engine->RunScript("Dunmoor.vek");
        engine->SetVariableString(0, "samples/valley.bmp");
        engine->RunScript("AddTerrainNoLightmap.vek");
        auto* world = static_cast<World*>(VekEngine::GetComponent(WORLD));
        ASSERT_NE(world, nullptr);
        camera = static_cast<ObjectCam*>(world->Repository().FindObjectOfType("ObjectCam", nullptr));
        terrain = static_cast<TerrainObject*>(world->Repository().FindObjectOfType("TerrainObject", nullptr));
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(terrain, nullptr);
        ASSERT_NE(terrain->GetPrimitiveInfo(), nullptr) << "the sample terrain was not built";
    }

    void TearDown() override
    {
        VekEngine::DeleteInstance();
        ObjectCam::ResetBindings();
    }

    // The key held down (state 1) or let go (0), as the input component reports it.
    void Key(const char* name, int state)
    {
        InputData input{ParseInputIdentifier(name), VECTOR3_ZERO, state};
        camera->ProcessInput(&input);
    }

    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kStep) engine->Update(kStep);
    }

    // The terrain's height straight below (or above) a point; false off the terrain.
    bool TerrainHeightAt(const VECTOR3& point, float* height) const
    {
        VECTOR3 hit;
        if (terrain->TestLine(VECTOR3(point.x, 1000.0f, point.z), VECTOR3(point.x, -1000.0f, point.z), &hit) == 0)
            return false;
        *height = hit.y;
        return true;
    }

    VekEngine* engine = nullptr;
    ObjectCam* camera = nullptr;
    TerrainObject* terrain = nullptr;
};

TEST_F(DunmoorStartScript, TheClosestZoomKeepsTheCameraAboveTheSampleTerrainAllRound)
{
    // Zoom fully in, then swing once all round.
    Key("IK_UP", 1);
    Run(10.0f);
    Key("IK_UP", 0);
    const float closest = camera->ViewDistance();
    Key("IK_LEFT", 1);
    const float startYaw = camera->Yaw();
    int checked = 0;
    while (std::fabs(camera->Yaw() - startYaw) < kTwoPi) {
        engine->Update(kStep);
        ASSERT_FLOAT_EQ(camera->ViewDistance(), closest);
        const VECTOR3 eye = camera->GetSceneNode()->GetWorldPosition();
        float ground = 0.0f;
        if (!TerrainHeightAt(eye, &ground)) continue;
        ++checked;
        // The near plane must stay out of the hills too.
        EXPECT_GE(eye.y - ground, Camera::kNearPlane)
            << "at yaw " << camera->Yaw() << " the eye (" << eye.x << ", " << eye.y << ", " << eye.z
            << ") is not above the ground at " << ground;
    }
    EXPECT_GT(checked, 0) << "the camera never passed over the terrain";
}

} // namespace
