#pragma once

// Timing a hot path against its plain baseline in the same run, as every benchmark here
// does. Hand-timed benchmarks keep the fastest of a few repetitions (the one the machine
// disturbed least); Google Benchmark ones report through RatioReporter, which prints the
// ratio of two of its benchmarks after the usual table.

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

} // namespace bench
