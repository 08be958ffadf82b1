// The generator's processing thread on one core: each rate plan at the top of its band, in the
// 1 ms blocks the device cuts, with an NCO shift, correction taps from an uneven calibration
// image and the output packed into sample words; and the interpolation alone. `realTime` is the
// output rate over the stream clock: 1 keeps up with the converters, 2 has half the core to spare.
#include "CalTables.h"
#include "InterpChain.h"
#include "KernelClones.h"
#include "RatePlan.h"
#include "SampleWords.h"
#include "SignalChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double bandTops[] = {54e6,   22e6,     12.5e6,   6.25e6,    3.125e6,    1.5625e6, 781250,
                           390625, 195312.5, 97656.25, 48828.125, 24414.0625, 12500};

// Responses that vary over offset, frequency and temperature, as a calibrated unit's do.
void fillUneven(xkd::CalTables& tables)
{
    Xkd80CalData& image = tables.xkd80Image();
    for (int b = 0; b < 6; ++b) {
        for (int p = 0; p < 309; ++p) {
            for (int k = 0; k < 33; ++k) {
                image.flatnessTable[b][p][k] = 1.0f + 0.1f * std::sin(0.4f * k + 0.01f * p);
                image.iqGainTable[b][p][k] = 1.02f + 0.01f * std::cos(0.3f * k);
                image.iqPhaseTable[b][p][k] = 0.02f + 0.01f * std::sin(0.25f * k);
            }
        }
    }
    tables.setFrequency(1.234e9);
}

std::vector<std::complex<float>> randomBlock(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-0.9f, 0.9f);
    std::vector<std::complex<float>> x(static_cast<std::size_t>(n));
    for (auto& s : x)
        s = {u(rng), u(rng)};
    return x;
}

struct Setup
{
    xkd::RatePlan plan;
    int block;   // input samples of 1 ms of output
    int outputs; // output samples of that block
};

Setup setupFor(double rate)
{
    Setup s;
    s.plan = *xkd::makeRatePlan(rate);
    s.block = static_cast<int>(std::floor(s.plan.streamClock / 1000.0 / s.plan.interpolation()));
    s.outputs = s.block * s.plan.interpolation();
    return s;
}

void report(benchmark::State& state, const Setup& s)
{
    const double outputs = double(state.iterations()) * s.outputs;
    state.SetItemsProcessed(static_cast<int64_t>(outputs));
    state.counters["realTime"] =
        benchmark::Counter(outputs / s.plan.streamClock, benchmark::Counter::kIsRate);
    state.counters["streamMHz"] = s.plan.streamClock / 1e6;
    // The figures differ by half between the two builds of the loops.
    state.SetLabel(vtdsp::wideKernels() ? "AVX-512 loops" : "AVX2 or baseline loops");
}

void wholeBlock(benchmark::State& state, double rate)
{
    const Setup s = setupFor(rate);
    xkd::CalTables tables;
    fillUneven(tables);
    xkd::CorrectionTaps taps1;
    xkd::CorrectionTaps taps2;
    tables.designCorrectionFilters(taps1, taps2, s.plan.streamClock);
    xkd::SignalChain chain(s.plan, taps1, taps2);
    chain.retune(0.5, taps1, taps2, 0.1234567);
    const std::vector<std::complex<float>> in = randomBlock(s.block);
    std::vector<std::complex<float>> out(static_cast<std::size_t>(s.outputs));
    std::vector<uint32_t> words(static_cast<std::size_t>(s.outputs));
    for (auto _ : state) {
        chain.process(in.data(), s.block, out.data(), s.outputs);
        xkd::packSampleWords(out.data(), words.data(), s.outputs, 12, -7);
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    report(state, s);
}

void interpolationOnly(benchmark::State& state, double rate)
{
    const Setup s = setupFor(rate);
    xkd::InterpChain chain(s.plan);
    const std::vector<std::complex<float>> in = randomBlock(s.block);
    std::vector<std::complex<float>> out(static_cast<std::size_t>(s.outputs));
    for (auto _ : state) {
        chain.process(in.data(), s.block, 1.0f, out.data(), [](int, int) {});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state, s);
}

int registerAll()
{
    for (const double rate : bandTops) {
        std::ostringstream name;
        name << std::setprecision(12) << "/rate:" << rate;
        benchmark::RegisterBenchmark(("wholeBlock" + name.str()).c_str(), wholeBlock, rate)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("interpolationOnly" + name.str()).c_str(), interpolationOnly,
                                     rate)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}

const int registered = registerAll();

} // namespace
