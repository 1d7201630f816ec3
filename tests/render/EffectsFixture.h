/*
 * Builds the engine every effects test runs in: a fake 640 x 480 window, the RECORDING backend
 * created through the RENDERER factory, and a world that allows the effect object types. Every log
 * line goes through the engine callback into one static vector, which SetUp clears at the start
 * and again at the end so tests see only their own lines. Helpers run script text against any
 * object, add world objects, place a camera, count live objects and primitive infos rebuilt at a
 * reset, and replay the random generator from the state Random::Reset gives.
 */
#pragma once

#include "FakeWindow.h"
#include "RecordingBackend.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/Random.h"
#include "host/VekEngine.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "script/CommandTree.h"
#include "script/ResourceManager.h"
#include "world/Camera.h"
#include "world/ObjectRepository.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// An engine with a 640 x 480 fake window, a recording RENDERER and a world that allows the effect types and plain
// objects; the generator starts from its load-time state and the log is collected.
class EffectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The vector is static and outlives each test, so the previous test's lines are dropped
        // first.
        EffectsLog().clear();
        // Resets the generator so that Fractions replays the same sequence the effects draw from.
        Random::Reset();
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback([](const char* text) { EffectsLog().emplace_back(text); });
        engine->SetComponentFactory(WINDOW, CreateFakeWindow);
        // Registered before the RENDERER component below is created by backend name.
        Renderer::RegisterBackend("RECORDING", [](void) -> RenderBackend* { return new RecordingBackend; });
        ASSERT_NE(engine->CreateComponent(WINDOW, nullptr), nullptr);
        char backendName[] = "recording";
        renderer = static_cast<Renderer*>(engine->CreateComponent(RENDERER, backendName));
        ASSERT_NE(renderer, nullptr);
        world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(Run(world, "AllowObjectType(Object); AllowObjectType(Particles); AllowObjectType(AtmosphericParticles); "
                             "AllowObjectType(Billboard); AllowObjectType(Corona); AllowObjectType(Starfield);"),
                  ERROR_NONE);
        // Drops the lines the setup produced, so tests count only their own.
        EffectsLog().clear();
    }

    void TearDown() override
    {
        // The engine instance is deleted before the resource manager is cleaned up.
        VekEngine::DeleteInstance();
        ResourceManager::Cleanup();
        Vek::Log::SetLevel(Vek::LOG_FORCED);
    }

    static std::vector<std::string>& EffectsLog()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : EffectsLog()) {
            // Error lines start with "*** "; rfind at position 0 acts as a prefix test.
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }

    static bool Logged(const std::string& text)
    {
        for (const std::string& line : EffectsLog()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Runs each command of text on target; the last error any of them returned.
    static ERROR_CODE Run(BaseClass* target, const std::string& text)
    {
        // Wrapping the text in one block makes every command a child of the root. All of them run
        // even after a failure, and the last non-zero code wins: codes A, none, B return B.
        const std::string wrapped = "This(){" + text + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())), ERROR_NONE) << text;
        ERROR_CODE result = ERROR_NONE;
        for (Container<CommandTree>* node = script.Children()->First(); node != nullptr; node = node->next) {
            const ERROR_CODE code = target->ExecuteCommandTree(&node->item);
            if (code != ERROR_NONE) result = code;
        }
        return result;
    }

    template <typename TYPE>
    TYPE* Add(const char* typeName, const std::string& script = "")
    {
        const int type = world->Repository().GetObjectTypeFromName(typeName);
        auto* object = static_cast<TYPE*>(world->AddObject(type, nullptr));
        // lastResult changes only when the object exists and a script was given, so otherwise it
        // keeps an earlier value.
        if (object != nullptr && !script.empty()) lastResult = Run(object, script);
        return object;
    }

    unsigned Live(const char* typeName) const
    {
        return world->Repository().LiveCount(world->Repository().GetObjectTypeFromName(typeName));
    }

    // A camera whose host sits at position, turned by rotation; the eye is placed at once.
    Camera* CameraAt(const VECTOR3& position, const MATRIX44& rotation = MATRIX44_IDENTITY)
    {
        auto* camera = static_cast<Camera*>(engine->CreateComponent(CAMERA, nullptr));
        Object* host = Add<Object>("Object");
        host->SetTransform(rotation);
        host->SetPosition(position);
        // The host is updated before it takes camera control, and the camera is updated so that
        // the eye sits at the host at once rather than after a frame.
        host->Update(0.0f);
        host->TakeCameraControl();
        camera->Update(0.0f);
        return camera;
    }

    // The number of primitive infos the renderer rebuilds at a device reset.
    int PrimitiveInfosRebuilt()
    {
        // Drains the earlier calls so that only those made by the reset are counted.
        Recorder().TakeCalls();
        EXPECT_EQ(renderer->ResetDevice(), ERROR_NONE);
        int count = 0;
        // The bool from the prefix test adds 0 or 1 per call.
        for (const std::string& call : Recorder().TakeCalls()) count += call.rfind("CreateRendererPrimitiveInfo", 0) == 0;
        return count;
    }

    RecordingBackend& Recorder() const { return *static_cast<RecordingBackend*>(renderer->Backend()); }

    static VECTOR3 PositionOf(const PrimitiveInfo* info, std::uint32_t vertex)
    {
        const float* p = info->vertexArray->GetPosition(vertex);
        return {p[0], p[1], p[2]};
    }

    static bool AllFinite(const PrimitiveInfo* info, std::uint32_t vertices)
    {
        for (std::uint32_t v = 0; v < vertices; ++v) {
            const float* p = info->vertexArray->GetPosition(v);
            // Arrays with screen positions have no plain position, so the transformed one is
            // checked instead.
            if (p == nullptr) p = info->vertexArray->GetTransformedPosition(v);
            for (int i = 0; i < 3; ++i) {
                if (!std::isfinite(p[i])) return false;
            }
        }
        return true;
    }

    // The engine's generator played from its load-time state: the n-th fraction it gives.
    static std::vector<float> Fractions(int count)
    {
        std::vector<float> fractions;
        std::uint32_t state = 1;
        for (int i = 0; i < count; ++i) {
            // A 32-bit linear congruential step taken modulo 2^32. From state 1 it gives 2745024,
            // whose bits 16..30 are 41, so the first fraction is 41 / 32767, about 0.00125; each
            // fraction lies in [0, 1].
            state = state * 214013u + 2531011u;
            fractions.push_back(static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f);
        }
        return fractions;
    }

    VekEngine* engine = nullptr;
    Renderer* renderer = nullptr;
    World* world = nullptr;
    ERROR_CODE lastResult = ERROR_NONE;
};

inline void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, float tolerance = 1e-4f)
{
    // Each axis is checked on its own against the same tolerance.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
