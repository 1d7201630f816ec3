#pragma once

// Timing a hot path against its plain baseline in the same run, as every benchmark here
// does. Hand-timed benchmarks keep the fastest of a few repetitions (the one the machine
// disturbed least); Google Benchmark ones report through RatioReporter, which prints the
// ratio of two of its benchmarks after the usual table. Benchmarks of whole frames run the
// engine with a window that shows nothing and a renderer backend that draws nothing.

#include "host/VekEngine.h"
#include "platform/Window.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "world/NullRenderBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The wall-clock time of the fastest of `repetitions` calls of run, in nanoseconds.
inline double FastestNanoseconds(int repetitions, const std::function<void()>& run)
{
    double best = 1e30;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    return best;
}

// Prints as usual and keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "ratio <label>: <measured / baseline> (<measured> ns vs <baseline> ns per <per>)";
    // nothing when a filter left either benchmark out.
    void PrintRatio(const char* label, const char* measured, const char* baseline, const std::string& per) const
    {
        const auto measuredTime = m_nanoseconds.find(measured);
        const auto baselineTime = m_nanoseconds.find(baseline);
        if (measuredTime == m_nanoseconds.end() || baselineTime == m_nanoseconds.end() || baselineTime->second <= 0.0)
            return;
        std::printf("ratio %s: %.2f (%.0f ns vs %.0f ns per %s)\n", label, measuredTime->second / baselineTime->second,
                    measuredTime->second, baselineTime->second, per.c_str());
    }

private:
    std::map<std::string, double> m_nanoseconds;
};

// A 640 x 480 window for the engine's bookkeeping; nothing is shown.
class BenchWindow : public Window {
public:
    BenchWindow() : Window(640, 480) {}
    const char* ClassName() const override { return "Bench window"; }
    void* NativeHandle() const override { return nullptr; }
    int EnterFullscreen(std::uint32_t, std::uint32_t) override { return 1; }
    void LeaveFullscreen(std::uint32_t, std::uint32_t) override {}
    void ApplyCursorState(int) override {}
};

// What a NullBackend's draw reads of the primitive info it is handed: the pointer itself, or
// the last index, which the work feeding the draw has to have written.
enum class Touch { INFO, LAST_INDEX };

// A backend that draws nothing: every draw reads what it is handed and succeeds.
template <Touch kTouch>
class NullBackend : public NullRenderBackend {
public:
    const char* ClassName() const override { return "Null renderer"; }
    int drawDynamicPrimitives(const PrimitiveInfo* info, int) override { return touch(info); }
    int drawStaticPrimitives(const PrimitiveInfo* info, int) override { return touch(info); }

private:
    static int touch(const PrimitiveInfo* info)
    {
        if constexpr (kTouch == Touch::LAST_INDEX) benchmark::DoNotOptimize(info->indices[info->indexCount - 1]);
        else benchmark::DoNotOptimize(info);
        return 1;
    }
};

// Makes the engine instance anew with a BenchWindow as its window component.
inline VekEngine* StartEngineWithWindow()
{
    VekEngine::CreateInstance();
    VekEngine* engine = VekEngine::Instance();
    engine->SetComponentFactory(WINDOW, [](void*) -> EngineComponent* { return new BenchWindow; });
    engine->CreateComponent(WINDOW, nullptr);
    return engine;
}

// The renderer on the backend registered as "NULL"; null when it cannot be made.
inline Renderer* CreateNullRenderer(VekEngine* engine)
{
    char backendName[] = "NULL";
    return static_cast<Renderer*>(engine->CreateComponent(RENDERER, backendName));
}

} // namespace bench
