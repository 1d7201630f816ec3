// Measures the interface's frame: 20 panels of 10 buttons (220 graphical widgets) moved into
// focus by the cursor (Interface::Update's hit test) and submitted in tree order by its draw,
// inside a renderer frame through a backend that does nothing. The baseline is a plain
// component that submits 220 prebuilt quads in the same frame after a flat loop over their
// rectangles for the one under the cursor. Prints both times and the ratio measured in the
// same run.

#include "BenchSupport.h"

#include "host/VekEngine.h"
#include "platform/Window.h"
#include "render/Interface.h"
#include "render/Renderer.h"
#include "render/ScreenQuad.h"
#include "world/NullRenderBackend.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each panel counts once and so does each of its buttons: 20 * (10 + 1) = 220 widgets per frame,
// the item count that both benchmarks report.
constexpr int kPanels = 20;
constexpr int kButtons = 10;
constexpr int kWidgets = kPanels * (kButtons + 1);

// The baseline in the WORLD slot: prebuilt quads with their rectangles.
class PlainQuads : public EngineComponent {
public:
    const char* ClassName() const override { return "Plain quads"; }
    EngineComponentType ComponentType() const override { return WORLD; }
    // Nothing is submitted while disabled, so the interface benchmark's frame carries no baseline
    // quads; rects[i] is x, y, width, height for quads[i].
    void Draw(Renderer* renderer) override
    {
        if (!enabled) return;
        int under = -1;
        for (std::size_t index = 0; index < rects.size(); ++index) {
            const float* r = rects[index].data();
            // The strict comparisons leave a cursor on an edge outside, and a later rectangle
            // overwrites an earlier one, so under ends as the last index containing the cursor, or
            // -1.
            if (r[0] < cursorX && cursorX < r[0] + r[2] && r[1] < cursorY && cursorY < r[1] + r[3]) under = static_cast<int>(index);
        }
        benchmark::DoNotOptimize(under);
        for (const std::unique_ptr<ScreenQuad>& quad : quads) renderer->Submit(RENDERBUCKET_INTERFACE, quad->Info(), nullptr, 0.0f);
    }
    bool enabled = false;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    std::vector<std::unique_ptr<ScreenQuad>> quads;
    std::vector<std::vector<float>> rects;
};

// Both are set in main before any benchmark runs, and the benchmark functions use them without
// checking.
Interface* g_interface = nullptr;
PlainQuads* g_plain = nullptr;

// Exactly one of the two workloads is switched on, so each RenderFrame submits only the measured
// side's 220 items: each top-level panel gets Hide(0) when shown and Hide(1) otherwise, and the
// baseline is enabled just when the interface is hidden.
void ShowInterface(bool shown)
{
    for (std::size_t index = 0; index < g_interface->Root().ChildCount(); ++index) g_interface->Root().Child(index)->Hide(shown ? 0 : 1);
    g_plain->enabled = !shown;
}

void InterfaceFrame(benchmark::State& state)
{
    auto* renderer = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER));
    ShowInterface(true);
    int frame = 0;
    for (auto _ : state) {
        // The cursor walks the 640 x 480 window the same way in both benchmarks, so their hit
        // tests see the same positions: frame 100 gives (100, 700 % 480 = 220).
        g_interface->Cursor().x = static_cast<float>(frame % 640);
        g_interface->Cursor().y = static_cast<float>((frame * 7) % 480);
        ++frame;
        // Update does the hit test for this frame's cursor before RenderFrame draws.
        g_interface->Update(0.016f);
        benchmark::DoNotOptimize(renderer->RenderFrame(0.016f));
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
}

void PlainBaseline(benchmark::State& state)
{
    auto* renderer = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER));
    ShowInterface(false);
    int frame = 0;
    for (auto _ : state) {
        g_plain->cursorX = static_cast<float>(frame % 640);
        g_plain->cursorY = static_cast<float>((frame * 7) % 480);
        ++frame;
        benchmark::DoNotOptimize(renderer->RenderFrame(0.016f));
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
}

BENCHMARK(InterfaceFrame);
BENCHMARK(PlainBaseline);

void Build()
{
    for (int panel = 0; panel < kPanels; ++panel) {
        // Panels sit 5 to a row: panel 7 gets x = (7 % 5) * 0.2 = 0.4 and y = (7 / 5) * 0.25 =
        // 0.25, in a 0.2 x 0.25 rectangle.
        Widget* box = g_interface->AddWidget(WIDGET_GRAPHIC, 0);
        box->SetRect(static_cast<float>(panel % 5) * 0.2f, static_cast<float>(panel / 5) * 0.25f, 0.2f, 0.25f);
        for (int button = 0; button < kButtons; ++button) {
            Widget* child = box->AddChildWidget(WIDGET_GRAPHIC, 0);
            child->SetRect(0.05f, static_cast<float>(button) * 0.1f, 0.9f, 0.08f);
        }
    }
    for (int index = 0; index < kWidgets; ++index) {
        auto quad = std::make_unique<ScreenQuad>();
        // The baseline quads are laid out 20 to a row on a 32 x 40 pitch, for example index 45 at
        // (160, 80), so the 220 quads fill 11 rows, 440 pixels, inside the 480-pixel window.
        const float x = static_cast<float>(index % 20) * 32.0f;
        const float y = static_cast<float>(index / 20) * 40.0f;
        quad->SetRect(x, y, 30.0f, 38.0f);
        quad->SetColor(0xFFFFFFFFu);
        g_plain->quads.push_back(std::move(quad));
        g_plain->rects.push_back({x, y, 30.0f, 38.0f});
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The backend must be registered under "NULL" before CreateNullRenderer asks for that name.
    Renderer::RegisterBackend("NULL", []() -> RenderBackend* { return new NullRenderBackend; });
    VekEngine* engine = bench::StartEngineWithWindow();
    // The factory has to be set before CreateComponent(WORLD) so that the world slot holds the
    // baseline component.
    engine->SetComponentFactory(WORLD, [](void*) -> EngineComponent* { return new PlainQuads; });
    g_plain = static_cast<PlainQuads*>(engine->CreateComponent(WORLD, nullptr));
    g_interface = static_cast<Interface*>(engine->CreateComponent(INTERFACE, nullptr));
    if (bench::CreateNullRenderer(engine) == nullptr || g_plain == nullptr || g_interface == nullptr) {
        std::fprintf(stderr, "could not set up the interface\n");
        return 1;
    }
    Build();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The baseline's quads are freed before the engine instance is deleted.
    g_plain->quads.clear();
    VekEngine::DeleteInstance();
    // Only the times the reporter already stored are used, so this works after the engine is gone.
    reporter.PrintRatio("interface/baseline", "InterfaceFrame", "PlainBaseline",
                        "frame of " + std::to_string(kWidgets) + " widgets");
    return 0;
}
