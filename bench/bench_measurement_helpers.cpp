// Band power and window peaks over a receiver-sized trace, as the phase-noise and IP tests
// call them once per offset and tone.
#include "core/MeasurementHelpers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<double> makeTrace(size_t n)
{
    std::vector<double> trace(n);
    for (size_t i = 0; i < n; ++i)
        trace[i] = -100.0 + static_cast<double>(i % 97) * 0.1;
    return trace;
}

void bandPowerOverDecades(benchmark::State& state)
{
    const auto trace = makeTrace(static_cast<size_t>(state.range(0)));
    const int count = static_cast<int>(trace.size());
    for (auto _ : state) {
        double sum = 0.0;
        for (double offset = 10.0; offset <= 1e6; offset *= 10.0)
            sum += bandPowerDb(trace.data(), count, count / 4, offset, 1.0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(bandPowerOverDecades)->Arg(1 << 16)->Arg(1 << 21);

void peakInWindow(benchmark::State& state)
{
    const auto trace = makeTrace(static_cast<size_t>(state.range(0)));
    const int count = static_cast<int>(trace.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            traceMaxInWindow(trace.data(), count, 0.0, 10.0, count * 5.0, 100e3));
    }
}
BENCHMARK(peakInWindow)->Arg(1 << 16)->Arg(1 << 21);

} // namespace
