// Measures what a ProfileScope costs compared with an empty loop: a disabled scope (its
// level above the profile level) should cost about one comparison; an enabled one a name
// search and two tick reads. Prints nanoseconds per iteration and the ratios to the
// baseline measured in the same run.

#include "BenchSupport.h"

#include "core/Profiler.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int ITERATIONS = 5'000'000;
constexpr int REPETITIONS = 5;

template <typename Body>
double BestNanosecondsPerIteration(Body body)
{
    const auto run = [&] { for (int i = 0; i < ITERATIONS; ++i) body(i); };
    return bench::FastestNanoseconds(REPETITIONS, run) / ITERATIONS;
}

} // namespace

int main()
{
    Profiler::SetLevel(PROFILE_NEVER);
    const double baseline = BestNanosecondsPerIteration([](int i) { benchmark::DoNotOptimize(i); });
    const double disabled = BestNanosecondsPerIteration([](int i) {
        ProfileScope scope(PROFILE_HIGH, "Disabled");
        benchmark::DoNotOptimize(i);
    });

    Profiler::SetLevel(PROFILE_HIGH);
    double enabled = 0.0;
    {
        ProfileScope outermost(PROFILE_NEVER, "Bench");
        enabled = BestNanosecondsPerIteration([](int i) {
            ProfileScope scope(PROFILE_LOW, "Enabled");
            benchmark::DoNotOptimize(i);
        });
    }

    std::printf("empty loop:     %8.2f ns/iteration\n", baseline);
    std::printf("disabled scope: %8.2f ns/iteration (%.2f x empty loop)\n", disabled, disabled / baseline);
    std::printf("enabled scope:  %8.2f ns/iteration (%.2f x empty loop)\n", enabled, enabled / baseline);
    return 0;
}
