// Local lights and the environment in a real world, drawn through the recording backend.

#include "FakeWindow.h"
#include "RecordingBackend.h"
#include "RendererFixture.h"

#include "render/Environment.h"
#include "world/Light.h"
#include "world/World.h"

namespace {

// Builds a real engine with a fake window, a world and a renderer on the recording backend, and
// collects log lines for CountInLog.
class LightTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        // Every log line is appended to the static list, which SetUp clears so that each test sees
        // only its own lines.
        engine->SetLogCallback([](const char* text) { Log().emplace_back(text); });
        engine->SetComponentFactory(WINDOW, CreateFakeWindow);
        Renderer::RegisterBackend("RECORDING", [](void) -> RenderBackend* { return new RecordingBackend; });
        // The window and world are created first; the renderer is created with the backend name
        // registered just above.
        engine->CreateComponent(WINDOW, nullptr);
        world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
        char backend[] = "RECORDING";
        renderer = static_cast<Renderer*>(engine->CreateComponent(RENDERER, backend));
        ASSERT_NE(world, nullptr);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override
    {
        // The engine instance is deleted first, then the cached resources are released.
        VekEngine::DeleteInstance();
        ResourceManager::Cleanup();
        Vek::Log::SetLevel(Vek::LOG_FORCED);
    }

    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    // Counts lines rather than occurrences, so a line holding the piece twice counts once.
    static int CountInLog(const std::string& piece)
    {
        int count = 0;
        for (const std::string& line : Log()) count += line.find(piece) != std::string::npos ? 1 : 0;
        return count;
    }
    // Wraps the commands so that they run on the world component.
    void Script(const std::string& text) { engine->ExecuteScript(("Engine() { GetComponent(WORLD) { " + text + " } }").c_str()); }
    RecordingBackend& Recorder() const { return *static_cast<RecordingBackend*>(renderer->Backend()); }
    Light* LastLight() const
    {
        ObjectRepository& repository = world->Repository();
        // After the second AddObject this returns the spotlight, so the test relies on FirstLive
        // giving the newest live light.
        return static_cast<Light*>(repository.FirstLive(repository.IndexOf(&Light::s_typeInfo)));
    }

    VekEngine* engine = nullptr;
    World* world = nullptr;
    Renderer* renderer = nullptr;
};

TEST_F(LightTest, LightCommandsSetTypeAndRange)
{
    Script("AllowObjectType(Light, 4); AddObject(Light) { SetType(spot) SetRange(50) }");
    Light* light = LastLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Type(), LIGHT_POINT);  // lower case first letter: unchanged
    // SetRange(50) with an integer is rejected and logged, so the range stays 0.
    EXPECT_EQ(light->Range(), 0.0f);
    EXPECT_EQ(CountInLog("invalid argument Light: 'SetRange'"), 1);
    Script("AddObject(Light) { SetType(Spotlight) SetRange(50.0) SetPosition(VECTOR(1, 2, 3)) }");
    light = LastLight();
    EXPECT_EQ(light->Type(), LIGHT_SPOT);
    EXPECT_EQ(light->Range(), 50.0f);
    const LightRecord record = light->Record();
    // A new spotlight points straight down.
    EXPECT_EQ(record.direction.y, -1.0f);
    EXPECT_EQ(record.range, 50.0f);
}

TEST_F(LightTest, TheWorldsEnvironmentIsScriptableAndLightsEveryFrame)
{
    // The infinite source at (0, 6, 8) has length 10, and the recorded direction is its negated
    // unit vector, -0 -0.6 -0.8. The ambient colour gains alpha 1.
    Script("Environment() { ambient_light = COLOR(0.25, 0.25, 0.25); "
           "AddInfiniteLightSource() { SetPosition(VECTOR(0, 6, 8)) } }");
    Environment* environment = world->GetEnvironment();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->AmbientLight().x, 0.25f);
    ASSERT_EQ(environment->LightCount(), 1);
    // Discards the calls made so far, so only one update's calls remain.
    Recorder().TakeCalls();
    engine->Update(0.1f);
    EXPECT_EQ(Only(Recorder().Calls(), {"applyAmbientLight", "setDirectionalLight"}),
              (std::vector<std::string>{"applyAmbientLight(0.25 0.25 0.25 1)",
                                        "setDirectionalLight(0, -0 -0.6 -0.8, 1 1 1 1, 1)"}));
}

TEST_F(LightTest, LitObjectsGetTheLightsThatReachThem)
{
    // One directional source and three point lights: a red one at distance 3 with range 10, one
    // with range 0, and one at distance 50 with range 10. The object is added without a position,
    // and only the red light is expected to reach it.
    Script("AllowObjectType(Object); AllowObjectType(Light); Environment() { AddInfiniteLightSource() { } } "
           "AddObject(Light) { SetRange(10.0) SetPosition(VECTOR(3, 0, 0)) color = COLOR(1, 0, 0); } "
           "AddObject(Light) { SetRange(0.0) } "
           "AddObject(Light) { SetRange(10.0) SetPosition(VECTOR(50, 0, 0)) } "
           "AddObject(Object) { SetFlag(REQUIRES_LIGHTING, TRUE) }");
    ObjectRepository& repository = world->Repository();
    Object* lit = repository.FirstLive(repository.IndexOf(&Object::s_typeInfo));
    ASSERT_NE(lit, nullptr);
    lit->SetFlag(VISIBLE, 1);
    engine->Update(0.1f);  // objects are drawn once they have been updated
    Recorder().TakeCalls();
    engine->Update(0.1f);
    // Only the red light, with range 10, is recorded; the other two are not sent for this object.
    EXPECT_EQ(Only(Recorder().Calls(), {"setPointLight", "setSpotLight"}),
              (std::vector<std::string>{"setPointLight(1, 3 0 0, 1 0 0 1, 10, 1)"}));
    // The directional source is the single environment light.
    EXPECT_EQ(renderer->EnvironmentLightCount(), 1);
}

} // namespace
