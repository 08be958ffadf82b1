// The phase-noise spectrum: its steps on a prepared capture (limiter, window, FFT, power in dB,
// half swap) at the orders the receiver tests take, on one core; and the MZ and QDX wrappers'
// whole spectrum of order 24 on the default bench, capture included. Peak resident memory is
// reported.
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/PhaseNoiseSpectrum.h"
#include "instruments/dut/QDXDevice.h"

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

// A 1 GHz carrier at the DUT port of the default bench.
void benchCarrier()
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
}

// A wrapper's whole spectrum (capture included) after a first call that plans and sizes.
template <typename Spectrum>
void runSpectrum(benchmark::State& state, const Trace& trace, Spectrum spectrum)
{
    spectrum();
    for (auto _ : state)
        benchmark::DoNotOptimize(spectrum());
    state.counters["peakRssMiB"] = peakRssMiB();
    state.counters["peakDb"] = trace.peak().level;
}

// The MZ700A's spectrum of a 1 GHz carrier.
void BM_MzPhaseNoiseSpectrum(benchmark::State& state)
{
    benchCarrier();
    MZDevice mz;
    mz.kind = DeviceName::MZ700A;
    if (!mz.open()) {
        state.SkipWithError("no MZ unit on the bench");
        return;
    }
    const int order = static_cast<int>(state.range(0));
    runSpectrum(state, mz.lastTrace(),
                [&] { return mz.phaseNoiseSpectrum(1e9, 5.0, order, 16, 2.5e6, 3.125e6); });
}

// The QDX7800's spectrum of channel 0, with its four channel buffers of N samples.
void BM_QdxPhaseNoiseSpectrum(benchmark::State& state)
{
    benchCarrier();
    QDXDevice qdx;
    if (!qdx.open()) {
        state.SkipWithError("no QDX unit on the bench");
        return;
    }
    const int order = static_cast<int>(state.range(0));
    runSpectrum(state, qdx.lastTrace(),
                [&] { return qdx.phaseNoiseSpectrum(0, 1e9, 5.0, order, 16, 2.5e6, 3.125e6); });
}

} // namespace

BENCHMARK(BM_SpectrumSteps)->Arg(20)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MzPhaseNoiseSpectrum)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QdxPhaseNoiseSpectrum)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
