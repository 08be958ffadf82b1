// The phase-noise spectrum: its steps on a prepared capture (limiter, window, FFT, power in dB,
// half swap) at the orders the receiver tests take, on one core; and the MZ wrapper's whole
// spectrum of order 24 on the default bench, capture included. Peak resident memory is reported.
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/PhaseNoiseSpectrum.h"

#include "SimBench.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace {

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Steps 7-12 only: the capture is restored outside the timing before each run.
void BM_SpectrumSteps(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const size_t n = size_t{1} << order;
    IqStorage capture(n);
    for (size_t i = 0; i < n; ++i)
        capture[i] = std::polar(0.3f, static_cast<float>(0.001 * static_cast<double>(i)));
    IqStorage work(n);
    PhaseNoiseSpectrum spectrum;
    Trace trace;
    spectrum.prepare(order, 1e9, 3.125e6, trace);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), capture.data(), n * sizeof(capture[0]));
        state.ResumeTiming();
        benchmark::DoNotOptimize(spectrum.compute(work.data(), trace));
    }
    state.counters["peakRssMiB"] = peakRssMiB();
}

// The MZ700A's spectrum of a 1 GHz carrier, capture included, after a first call.
void BM_MzPhaseNoiseSpectrum(benchmark::State& state)
{
    auto& bench = vtsim::SimBench::instance();
    bench.reset();
    vtsim::Source carrier;
    carrier.id = "benchmark";
    carrier.port = "dut";
    carrier.frequencyHz = 1e9;
    carrier.levelDbm = 0.0;
    carrier.phaseNoiseDbcHz = -170.0;
    bench.setSource(carrier);
    MZDevice mz;
    mz.kind = DeviceName::MZ700A;
    if (!mz.open()) {
        state.SkipWithError("no MZ unit on the bench");
        return;
    }
    const int order = static_cast<int>(state.range(0));
    mz.phaseNoiseSpectrum(1e9, 5.0, order, 16, 2.5e6, 3.125e6); // the first call plans
    for (auto _ : state)
        benchmark::DoNotOptimize(mz.phaseNoiseSpectrum(1e9, 5.0, order, 16, 2.5e6, 3.125e6));
    state.counters["peakRssMiB"] = peakRssMiB();
    state.counters["peakDb"] = mz.lastTrace().peak().level;
}

} // namespace

BENCHMARK(BM_SpectrumSteps)->Arg(20)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MzPhaseNoiseSpectrum)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
