// Measures the renderer's frame hot path: a draw pass submitting 1000 primitive infos with
// scattered sort keys (a tenth with an alpha-blended material) into the buckets, the
// bucket sort, and the draw of every entry with its transforms, state checks and material
// through a backend that does nothing. The baseline is the plain form of the same work: a
// vector of (key, primitive) records, std::stable_sort, and one call per record. Prints both
// times and the ratio measured in the same run.

#include "BenchSupport.h"

#include "host/VekEngine.h"
#include "platform/Window.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "render/RenderBackend.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "world/NullRenderBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SUBMISSIONS_PER_FRAME = 1000;

// Does nothing, but keeps each draw from being optimised away.
struct Scene {
    Scene()
    {
        CreateVertexArray(vertices, "VERTEX3D1", VertexFlags::POSITION);
        vertices->Allocate(3);
        indices = {0, 1, 2};
        opaque = Material::CreateMaterial();
        blended = Material::CreateMaterial();
        blended->renderFlags |= RenderFlags::ALPHABLEND;
        unsigned seed = 12345;
        for (int i = 0; i < SUBMISSIONS_PER_FRAME; ++i) {
            OwnedPrimitiveInfo info = CreateOwnedPrimitiveInfo();
            info->vertexArray = vertices.get();
            info->indices = indices.data();
            info->indexCount = 3;
            info->primitiveCount = 1;
            infos.push_back(std::move(info));
            seed = seed * 1103515245u + 12345u;
            keys.push_back(static_cast<float>((seed >> 8) % 10000) * 0.01f);
        }
    }

    std::unique_ptr<VertexArray> vertices;
    std::vector<std::uint16_t> indices;
    Material* opaque = nullptr;
    Material* blended = nullptr;
    std::vector<OwnedPrimitiveInfo> infos;
    std::vector<float> keys;
};

Scene* g_scene = nullptr;

class SubmittingComponent : public EngineComponent {
public:
    const char* ClassName() const override { return "Submitter"; }
    EngineComponentType ComponentType() const override { return WORLD; }
    void Draw(Renderer* renderer) override
    {
        for (int i = 0; i < SUBMISSIONS_PER_FRAME; ++i) {
            Material* material = i % 10 == 0 ? g_scene->blended : g_scene->opaque;
            renderer->Submit(RENDERBUCKET_OPAQUE, g_scene->infos[static_cast<std::size_t>(i)].get(), material,
                             g_scene->keys[static_cast<std::size_t>(i)]);
        }
    }
};

void RendererFrame(benchmark::State& state)
{
    auto* renderer = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER));
    for (auto _ : state) benchmark::DoNotOptimize(renderer->RenderFrame(0.016f));
    state.SetItemsProcessed(state.iterations() * SUBMISSIONS_PER_FRAME);
}

// ---- The baseline: plain records, a stable sort and one call each ---------------------------

struct PlainEntry {
    float key;
    const PrimitiveInfo* info;
    const Material* material;
};

void PlainBaseline(benchmark::State& state)
{
    bench::NullBackend<bench::Touch::INFO> backend;
    std::vector<PlainEntry> opaque, transparent;
    opaque.reserve(SUBMISSIONS_PER_FRAME);
    transparent.reserve(SUBMISSIONS_PER_FRAME);
    for (auto _ : state) {
        opaque.clear();
        transparent.clear();
        for (int i = 0; i < SUBMISSIONS_PER_FRAME; ++i) {
            const Material* material = i % 10 == 0 ? g_scene->blended : g_scene->opaque;
            std::vector<PlainEntry>& bucket = i % 10 == 0 ? transparent : opaque;
            bucket.push_back({g_scene->keys[static_cast<std::size_t>(i)], g_scene->infos[static_cast<std::size_t>(i)].get(),
                              material});
        }
        std::stable_sort(opaque.begin(), opaque.end(), [](const PlainEntry& a, const PlainEntry& b) { return a.key < b.key; });
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const PlainEntry& a, const PlainEntry& b) { return a.key > b.key; });
        for (const PlainEntry& entry : opaque) backend.drawDynamicPrimitives(entry.info, 0);
        for (const PlainEntry& entry : transparent) backend.drawDynamicPrimitives(entry.info, 0);
    }
    state.SetItemsProcessed(state.iterations() * SUBMISSIONS_PER_FRAME);
}

BENCHMARK(RendererFrame);
BENCHMARK(PlainBaseline);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    Renderer::RegisterBackend("NULL", []() -> RenderBackend* { return new bench::NullBackend<bench::Touch::INFO>; });
    {
        Scene scene;
        g_scene = &scene;
        VekEngine* engine = bench::StartEngineWithWindow();
        engine->SetComponentFactory(WORLD, [](void*) -> EngineComponent* { return new SubmittingComponent; });
        engine->CreateComponent(WORLD, nullptr);
        if (bench::CreateNullRenderer(engine) == nullptr) {
            std::fprintf(stderr, "could not create the renderer\n");
            return 1;
        }
        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        VekEngine::DeleteInstance();
        g_scene = nullptr;
        reporter.PrintRatio("renderer/baseline", "RendererFrame", "PlainBaseline",
                            "frame of " + std::to_string(SUBMISSIONS_PER_FRAME) + " submissions");
    }
    return 0;
}
