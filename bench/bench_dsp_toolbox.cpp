// The signal-processing toolbox on one core: the phase-noise system's 10 M-sample noise block,
// its circular filter alone, the distortion test's two 1024-tap chains, flat-top spectra, and the
// direct against the FFT filtering that sets the FIR states' crossover.
#include "suites/fixtures/FftSpectrum.h"
#include "suites/fixtures/FilteredNoise.h"
#include "suites/fixtures/FirFilter.h"

#include "ComplexFir.h"
#include "RealFir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <complex>
#include <fstream>
#include <random>
#include <vector>

using Complex = std::complex<float>;

namespace {

// Peak resident memory of the whole process so far, which never falls. On Linux, ru_maxrss is in
// kilobytes, so dividing by 1024 gives megabytes.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double currentRssMb()
{
    // Reads the second field of /proc/self/statm, which is the resident page count, and converts
    // it to megabytes. For example, 25,600 pages of 4096 bytes gives 100 MB. If the file can't be
    // read, resident stays 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}

std::vector<Complex> randomBlock(int n)
{
    // The fixed seed gives every call the same block, so runs compare on identical input. Both the
    // real and imaginary parts are uniform in [-1, 1).
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Complex> x(n);
    for (auto& s : x)
        s = {u(rng), u(rng)};
    return x;
}

// First, so the process's peak memory is this benchmark's: the 80 MB block plus what the noise
// takes on top of it.
void makeFilteredNoiseTenMillion(benchmark::State& state)
{
    // 10,000,000 complex floats of 8 bytes each come to 80,000,000 bytes. The block is allocated
    // before the baseline reading, so the counter below shows only what the noise adds on top.
    std::vector<Complex> samples(10000000);
    const double before = currentRssMb();
    for (auto _ : state) {
        makeFilteredNoise(samples, 0.0, 50e6);
        benchmark::DoNotOptimize(samples.data());
    }
    // 80,000,000 / 1,048,576 ≈ 76.3.
    state.counters["blockMB"] = samples.size() * sizeof(Complex) / 1048576.0;
    // The peak since the process started, minus the resident level with the block already in
    // place. This means something only when this benchmark runs first.
    state.counters["peakOverBlockMB"] = peakRssMb() - before;
    // Over three iterations this counts 30,000,000 samples toward the rate.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(makeFilteredNoiseTenMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void circularFilter65TenMillion(benchmark::State& state)
{
    std::vector<Complex> taps(65);
    designLowPassFir(taps.data(), 65, 0.4f, 1, 1);
    auto samples = randomBlock(10000000);
    // The filter is given one buffer, so each iteration filters the previous iteration's output.
    // The cost per sample is the same either way.
    FirFilter<Complex> filter(taps.data(), 65);
    for (auto _ : state) {
        filter.filter(samples.data(), static_cast<int>(samples.size()));
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(circularFilter65TenMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// As the distortion test runs them: both filters designed and built, then each chain filtered.
void twoRealChains1024(benchmark::State& state)
{
    const int n = 65536;
    std::vector<float> am(n), fm(n), out(n);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
        am[i] = u(rng);
        fm[i] = u(rng);
    }
    for (auto _ : state) {
        // The filters are built inside the loop, so their design is timed along with the
        // filtering.
        FirFilter<float> fmFilter(0.032, 1024, 1, 1, false);
        FirFilter<float> amFilter(0.032, 1024, 1, 1, false);
        fmFilter.filter(fm.data(), out.data(), n);
        // Both chains write to the same output. Only the time matters, so the FM result is simply
        // overwritten.
        amFilter.filter(am.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(twoRealChains1024)->Unit(benchmark::kMillisecond);

void powerSpectrumOrder10(benchmark::State& state)
{
    // Order 10 matches the 1024-point windows and the 1024 output values.
    FftSpectrum spectrum(10, 1, 2);
    const auto capture = randomBlock(1 << 16);
    std::vector<float> out(1024);
    std::size_t at = 0;
    for (auto _ : state) {
        spectrum.powerSpectrum(capture.data() + at, out.data());
        benchmark::DoNotOptimize(out.data());
        // Steps through the 65,536-sample capture 1024 at a time and wraps after 64 windows. After
        // the window at 64,512, the next start is 65,536 % 65,536 = 0, so reads stay in bounds.
        at = (at + 1024) % capture.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(powerSpectrumOrder10);

// Direct sum against FFT blocks over 65,536 samples in one call, by tap count.
template <bool complexStream> void firMethod(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // A non-zero second argument selects the FFT method.
    const auto method = state.range(1) ? vtdsp::FirMethod::Fft : vtdsp::FirMethod::Direct;
    const int n = 65536;
    const auto x = randomBlock(n);
    // Moving-average taps. Their values don't change the cost.
    std::vector<float> taps(count, 1.0f / count);
    if (complexStream) {
        // Complex taps with zero imaginary parts, run on a complex stream.
        std::vector<Complex> complexTaps(taps.begin(), taps.end());
        vtdsp::ComplexFir fir(complexTaps.data(), count, method);
        std::vector<Complex> y(n);
        for (auto _ : state) {
            fir.filter(x.data(), y.data(), n);
            benchmark::DoNotOptimize(y.data());
        }
    } else {
        std::vector<float> xr(n), y(n);
        // The real stream takes the real parts of the same seeded block.
        for (int i = 0; i < n; ++i)
            xr[i] = x[i].real();
        vtdsp::RealFir fir(taps.data(), count, method);
        for (auto _ : state) {
            fir.filter(xr.data(), y.data(), n);
            benchmark::DoNotOptimize(y.data());
        }
    }
    // The rate is counted in samples, whatever the tap count.
    state.SetItemsProcessed(state.iterations() * n);
}
void firMethodArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"taps", "fft"});
    // 12 tap counts × 2 methods gives 24 runs for each stream type.
    for (int taps : {16, 32, 48, 56, 64, 80, 96, 112, 128, 256, 512, 1024})
        for (int fft : {0, 1})
            b->Args({taps, fft});
}
BENCHMARK(firMethod<false>)->Name("realFirMethod")->Apply(firMethodArguments);
BENCHMARK(firMethod<true>)->Name("complexFirRealTapsMethod")->Apply(firMethodArguments);

} // namespace
