// Measures the particle hot path: 10 000 live particles of a looping, spinning, fading effect
// updated (age, growth, gravity, motion, fade, spin) and written as camera-facing quads every
// frame, then submitted and drawn in the renderer's frame through a backend that does
// nothing. The baseline is a plain loop over the same particle records doing the same
// arithmetic and writing the same quads into preallocated arrays, then one draw call.
// Prints both times and the ratio measured in the same run.

#include "BenchSupport.h"

#include "core/Matrix44.h"
#include "host/VekEngine.h"
#include "platform/Window.h"
#include "render/Particles.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "world/NullRenderBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t kParticles = 10000;
constexpr float kFrame = 0.016f;

// An effect big enough for the benchmark, outside any world (no gravity, no node).
class BenchEffect : public Particles {
public:
    BenchEffect() : Particles(kParticles) {}
    void Configure()
    {
        Activate(nullptr, nullptr, nullptr);
        m_looping = 1;
        m_life = 1000.0f;
        m_lifeRange = 0.5f;
        m_spin = 1.0f;
        m_growth = 0.01f;
        m_fadeIn = 0.1f;
        ReleaseParticles(static_cast<int>(kParticles), 0);
    }
};

void ParticlesFrame(benchmark::State& state)
{
    auto* renderer = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER));
    BenchEffect effect;
    effect.Configure();
    for (auto _ : state) {
        effect.Update(kFrame);
        effect.Draw(renderer);
        benchmark::DoNotOptimize(renderer->RenderFrame(kFrame));
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void PlainBaseline(benchmark::State& state)
{
    bench::NullBackend<bench::Touch::LAST_INDEX> backend;
    BenchEffect effect;
    effect.Configure();
    std::vector<Particle> particles;
    for (std::uint32_t i = 0; i < effect.LiveCount(); ++i) particles.push_back(effect.ParticleAt(i));
    std::unique_ptr<VertexArray> vertices;
    CreateVertexArray(vertices, "VERTEX3DC", VertexFlags::POSITION);
    vertices->Allocate(4 * kParticles);
    std::vector<std::uint16_t> indices(6 * kParticles);
    for (std::uint32_t k = 0; k < kParticles; ++k) {
        const std::uint16_t pattern[6] = {0, 1, 2, 0, 2, 3};
        for (std::uint32_t i = 0; i < 6; ++i) indices[6 * k + i] = static_cast<std::uint16_t>(4 * k + pattern[i]);
    }
    PrimitiveInfo info;
    info.vertexArray = vertices.get();
    info.indices = indices.data();
    const float fadeIn = 0.1f;
    for (auto _ : state) {
        std::uint32_t used = 0;
        for (Particle& p : particles) {
            p.age += kFrame;
            p.size += p.growth * kFrame;
            p.position += p.velocity * kFrame;
            p.alpha = std::min(1.0f, p.age / p.life / fadeIn);
            const float fadePoint = fadeIn * p.life;
            if (p.age >= fadePoint) p.alpha = 1.0f - (p.age - fadePoint) / (p.life - fadePoint);
            p.rotation += p.spin * kFrame;
            const float c = std::cos(p.rotation);
            const float s = std::sin(p.rotation);
            const float half = p.size * 0.5f;
            const VECTOR3 right(c * half, -s * half, 0.0f);
            const VECTOR3 up(s * half, c * half, 0.0f);
            const VECTOR3 corners[4] = {p.position - right + up, p.position + right + up, p.position + right - up,
                                        p.position - right - up};
            const auto shade = static_cast<std::uint32_t>(p.alpha * 255.0f);
            const std::uint32_t color = shade << 24 | shade << 16 | shade << 8 | shade;
            for (std::uint32_t i = 0; i < 4; ++i) {
                float* position = vertices->GetPosition(used * 4 + i);
                position[0] = corners[i].x;
                position[1] = corners[i].y;
                position[2] = corners[i].z;
                *vertices->GetColor(used * 4 + i) = color;
            }
            ++used;
        }
        info.indexCount = used * 6;
        info.primitiveCount = used * 2;
        backend.drawDynamicPrimitives(&info, 0);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(ParticlesFrame);
BENCHMARK(PlainBaseline);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Renderer::RegisterBackend(
        "NULL", []() -> RenderBackend* { return new bench::NullBackend<bench::Touch::LAST_INDEX>; });
    VekEngine* engine = bench::StartEngineWithWindow();
    if (bench::CreateNullRenderer(engine) == nullptr) {
        std::fprintf(stderr, "could not set up the renderer\n");
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    VekEngine::DeleteInstance();
    reporter.PrintRatio("particles/baseline", "ParticlesFrame", "PlainBaseline",
                        "frame of " + std::to_string(kParticles) + " particles");
    return 0;
}
