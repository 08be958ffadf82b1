// The bench's two renderers at the sizes the tests take, with a complex FFT of the same length
// as the yardstick of the baseband block. Peak resident memory is reported as a counter.
#include "Fft.h"
#include "SimBench.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <complex>
#include <vector>

namespace {

const char* const kBench = R"json({
  "duts": { "MZ": [ { "serial": 1, "port": "rx",
    "receiver": { "danlDbmHz": [[1e6, -155], [1e9, -160], [20e9, -158]],
                  "phaseNoiseDbcHz": [[10, -80], [100, -95], [1e3, -105], [1e4, -112],
                                      [1e5, -120], [1e6, -140], [1e7, -150]] } } ] },
  "setups": { "s": { "paths": [ { "from": "gen", "to": "rx", "lossDb": 1 } ] } },
  "setup": "s"
})json";

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void prepare(int tones)
{
    auto& bench = vtsim::SimBench::instance();
    bench.load(kBench);
    vtsim::Source s;
    s.id = "gen";
    s.port = "gen";
    s.frequencyHz = 1e9;
    s.levelDbm = 0.0;
    s.phaseNoiseDbcHz =
        vtsim::Curve({{100, -90}, {1e3, -105}, {1e4, -115}, {1e5, -125}, {1e6, -140}, {1e7, -150}});
    for (int t = 1; t < tones; ++t)
        s.tones.push_back({t * 1e6, -3.0 * t});
    bench.setSource(s);
}

void BM_SweptTrace(benchmark::State& state)
{
    prepare(10);
    const size_t n = size_t{1} << state.range(0);
    vtsim::SweepSettings settings;
    settings.rbwHz = 100.0;
    settings.binHz = settings.rbwHz / 4.096;
    settings.points = n;
    settings.startHz = 1e9 - settings.binHz * static_cast<double>(n) / 4.0;
    std::vector<double> trace(n);
    for (auto _ : state) {
        vtsim::SimBench::instance().renderSweep("MZ:1", "", settings, trace.data());
        benchmark::DoNotOptimize(trace.data());
    }
    state.counters["peakRssMiB"] = peakRssMiB();
}

void BM_BasebandBlock(benchmark::State& state)
{
    prepare(1);
    const size_t n = size_t{1} << state.range(0);
    vtsim::BasebandSettings settings;
    settings.centreHz = 1e9;
    settings.sampleRateHz = 12.5e6;
    std::vector<std::complex<float>> block(n);
    for (auto _ : state) {
        vtsim::SimBench::instance().renderBaseband("MZ:1", "", settings, block.data(), n);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["peakRssMiB"] = peakRssMiB();
}

// The yardstick: one in-place complex single-precision FFT of the same length (the shared
// wrapper's plan, made once).
void BM_ComplexFft(benchmark::State& state)
{
    const size_t n = size_t{1} << state.range(0);
    std::vector<std::complex<float>> block(n, {1.0f, 0.5f});
    const vtdsp::Fft<float> fft(static_cast<int>(state.range(0)), vtdsp::FftScaling::None);
    for (auto _ : state) {
        fft.forward(block.data());
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["peakRssMiB"] = peakRssMiB();
}

} // namespace

BENCHMARK(BM_SweptTrace)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComplexFft)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BasebandBlock)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
