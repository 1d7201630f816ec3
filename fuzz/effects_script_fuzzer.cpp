// Runs script text on a particle effect, a weather box, a billboard and a corona in a world
// with a camera, then ticks and draws a few frames. Whatever the script sets, every vertex
// the effects write is finite.
#include "core/Log.h"
#include "host/VekEngine.h"
#include "render/AtmosphericParticles.h"
#include "render/Billboard.h"
#include "render/Corona.h"
#include "render/Particles.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "world/World.h"

#include "../tests/world/NullRenderBackend.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Aborting makes the fuzzer record any broken property as a crash.
void Require(bool condition)
{
    if (!condition) std::abort();
}

void Run(BaseClass& target, const std::string& text)
{
    // Wrapping the text in This(){...} runs it as a block on the target; text that fails to parse
    // is skipped, and the target keeps its defaults.
    const std::string wrapped = "This(){" + text + "}";
    CommandTree script;
    if (script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())) != ERROR_NONE) return;
    target.ExecuteCommandTree(&script);
}

void RequireFinite(const PrimitiveInfo* info, std::uint32_t vertices)
{
    // A null primitive means the effect has nothing to draw yet, so there is nothing to check.
    if (info == nullptr) return;
    for (std::uint32_t v = 0; v < vertices; ++v) {
        const float* p = info->vertexArray->GetPosition(v);
        // When the array holds no plain position for a vertex, the transformed position is checked
        // instead.
        if (p == nullptr) p = info->vertexArray->GetTransformedPosition(v);
        for (int i = 0; i < 3; ++i) Require(std::isfinite(p[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs over 4096 bytes are ignored.
    if (size > 4096) return 0;
    Vek::Log::SetLevel(Vek::LOG_FORCED);
    VekEngine::CreateInstance();
    VekEngine* engine = VekEngine::Instance();
    auto* world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
    Require(world != nullptr);
    engine->CreateComponent(CAMERA, nullptr);
    // Two of each effect type may exist, plus an Object placed at z = -20 that takes camera
    // control, so the effects are drawn through a live camera.
    Run(*world, "AllowObjectType(Particles, 2); AllowObjectType(AtmosphericParticles, 2); "
                "AllowObjectType(Billboard, 2); AllowObjectType(Corona, 2); AllowObjectType(Object, 2); "
                "AddObject(Object) { SetPosition(VECTOR(0, 0, -20)); TakeCameraControl(); }");
    const std::string text(reinterpret_cast<const char*>(data), size);
    ObjectRepository& repository = world->Repository();
    // Every effect runs the same input text; a type that cannot be added yields null, and the
    // checks below skip it.
    auto add = [&](const char* type) {
        Object* object = world->AddObject(repository.GetObjectTypeFromName(type), nullptr);
        if (object != nullptr) Run(*object, text);
        return object;
    };
    auto* effect = static_cast<Particles*>(add("Particles"));
    auto* weather = static_cast<Particles*>(add("AtmosphericParticles"));
    auto* billboard = static_cast<Billboard*>(add("Billboard"));
    auto* corona = static_cast<Corona*>(add("Corona"));

    // Static, so one renderer and backend serve every input of the process.
    static Renderer renderer(nullptr, new NullRenderBackend());
    // Four frames of 0.5 s each, so the effects are checked across 2 s of simulated time.
    for (int frame = 0; frame < 4; ++frame) {
        engine->Update(0.5f);
        world->Draw(&renderer);
        // Particle systems are checked only up to the vertices written this frame; billboards,
        // coronas and each flare are checked as 4-vertex quads.
        for (Particles* particles : {effect, weather}) {
            if (particles != nullptr && particles->GetPrimitiveInfo() != nullptr)
                RequireFinite(particles->GetPrimitiveInfo(), particles->GetPrimitiveInfo()->vertexArray->WrittenCount());
        }
        if (billboard != nullptr) RequireFinite(billboard->GetPrimitiveInfo(), 4);
        if (corona != nullptr) {
            RequireFinite(corona->GetPrimitiveInfo(), 4);
            for (int i = 0; i < corona->FlareCount(); ++i) RequireFinite(corona->Flare(i)->GetPrimitiveInfo(), 4);
        }
    }
    // Deleting the instance lets the next input start from a fresh engine.
    VekEngine::DeleteInstance();
    return 0;
}
