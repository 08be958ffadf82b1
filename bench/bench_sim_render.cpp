// The bench's two renderers at the sizes the tests take, with a complex FFT of the same length
// as the yardstick of the baseband block. Peak resident memory is reported as a counter.
#include "Fft.h"
#include "SimBench.h"
#include "SimXkdLines.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <complex>
#include <random>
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

// The XKD900A spurious test's sweep: the whole band at 10 kHz RBW in 19.5 kHz bins (about
// 1.05 million), one 0 dBm tone with its skirt across it.
void BM_FullBandSweep(benchmark::State& state)
{
    prepare(1);
    vtsim::SweepSettings settings;
    settings.rbwHz = 10e3;
    settings.binHz = 20.599e9 / 1054668.0;
    settings.points = 1054669;
    settings.startHz = 1e6;
    std::vector<double> trace(settings.points);
    for (auto _ : state) {
        vtsim::SimBench::instance().renderSweep("MZ:1", "", settings, trace.data());
        benchmark::DoNotOptimize(trace.data());
    }
    state.counters["peakRssMiB"] = peakRssMiB();
}

// What a simulated XKD generator makes of a block it played (its last 65,536 samples): a CW
// (arg 0), whose line is found and refined, and a modulated waveform (arg 1), whose spread is
// measured instead; an EVM point starts one of these, an amplitude point the other.
void BM_XkdPlayedBlock(benchmark::State& state)
{
    constexpr std::size_t kSamples = 65536;
    std::vector<std::complex<double>> block(kSamples);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> symbol(0, 3);
    for (std::size_t i = 0; i < kSamples; ++i) {
        if (state.range(0) == 0)
            block[i] = std::polar(0.5, 0.1 * double(i));
        else if (i % 4 == 0)
            block[i] = std::polar(0.3, 1.5707963267948966 * symbol(random) + 0.7853981633974483);
        else
            block[i] = block[i - 1];
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vtsim::SimXkdLines::analyse(block));
}

} // namespace

BENCHMARK(BM_FullBandSweep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XkdPlayedBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SweptTrace)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComplexFft)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BasebandBlock)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
