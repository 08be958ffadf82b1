// Traces, the Nuttall window and the phase-noise spectrum steps on prepared captures.
#include "instruments/dut/PhaseNoiseSpectrum.h"

#include "Fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

using Samples = std::vector<std::complex<float>>;

// n samples of a unit-circle phasor that complete exactly bin cycles; a negative bin turns the
// other way.
Samples toneOnBin(int n, int bin, float amplitude = 1.0f)
{
    Samples s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The phase is computed in double and narrowed only at the end, so the tone stays on its
        // bin at large n.
        const double phase = kTwoPi * bin * i / n;
        s[static_cast<size_t>(i)] = {static_cast<float>(amplitude * std::cos(phase)),
                                     static_cast<float>(amplitude * std::sin(phase))};
    }
    return s;
}

// The steps in double precision with a naive DFT: limiter, the same float window, |X|^2 / N^2
// in dB, halves swapped.
std::vector<double> referenceSpectrum(const Samples& in, const std::vector<float>& window)
{
    const size_t n = in.size();
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < n; ++i) {
        std::complex<double> s(in[i].real(), in[i].imag());
        const double m = std::abs(s);
        // The limiter scales every non-zero sample to magnitude 1 and passes zeros unchanged, so
        // the tone's amplitude drops out.
        x[i] = (m > 0.0 ? s / m : s) * static_cast<double>(window[i]);
    }
    std::vector<double> db(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum;
        for (size_t i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -kTwoPi * static_cast<double>((k * i) % n) / n);
        sum /= static_cast<double>(n);
        // Moves DC to the middle: with n = 8, bin 0 lands at 4 and bin 7 (that is, -1) at 3.
        db[(k + n / 2) % n] = 10.0 * std::log10(std::norm(sum));
    }
    return db;
}

TEST(Trace, PeakTakesTheFirstOfEqualMaximaAndMinus1000WhenEmpty)
{
    Trace t;
    t.resize(4);
    t.max = {-1000, -1000, -5, -5};
    t.setBinSize(10);
    t.setStartFrequency(100);
    // The first -5 is at index 2: 100 + 2 * 10 = 120.
    EXPECT_DOUBLE_EQ(t.peak().frequency, 120.0);
    EXPECT_DOUBLE_EQ(t.peak().level, -5.0);

    // The NaN is passed over, and the tie at -1000 goes to index 0, which gives 100.
    t.max = {-1000, -1200, std::numeric_limits<double>::quiet_NaN(), -1000};
    EXPECT_DOUBLE_EQ(t.peak().level, -1000.0);
    EXPECT_DOUBLE_EQ(t.peak().frequency, 100.0);

    t.clear();
    EXPECT_EQ(t.size(), 0);
    EXPECT_DOUBLE_EQ(t.peak().level, -1000.0);
    EXPECT_DOUBLE_EQ(t.peak().frequency, 100.0);
}

TEST(Trace, ResizeKeepsBothVectorsOneLengthWithNewElementsZero)
{
    Trace t;
    t.resize(3);
    t.max[2] = 7;
    t.resize(5);
    EXPECT_EQ(t.min.size(), 5u);
    EXPECT_EQ(t.size(), 5);
    EXPECT_EQ(t.max[2], 7);
    EXPECT_EQ(t.max[4], 0);

    // Shrunk and grown again within the storage: what the dropped bins held reads zero.
    t.max[4] = 9;
    t.min[4] = 9;
    t.resize(4);
    t.resize(5);
    EXPECT_EQ(t.max[4], 0);
    EXPECT_EQ(t.min[4], 0);

    // Grown into fresh large storage (a 2^24-bin spectrum's kind), the kept bins moved along, and
    // again after every bin was written and the trace shrunk.
    const int large = 1 << 21;
    t.resize(large);
    EXPECT_EQ(t.max[2], 7);
    const auto zero = [](double v) { return v == 0.0; };
    EXPECT_TRUE(std::all_of(t.max.begin() + 5, t.max.end(), zero));
    EXPECT_TRUE(std::all_of(t.min.begin() + 5, t.min.end(), zero));
    std::fill(t.max.begin(), t.max.end(), -3.0);
    // Every bin was written as -3; shrinking to 8 and growing again must zero bins 8 onward.
    t.resize(8);
    t.resize(large);
    EXPECT_EQ(t.max[7], -3.0);
    EXPECT_TRUE(std::all_of(t.max.begin() + 8, t.max.end(), zero));
}

TEST(Trace, AssignWidenedHoldsExactlyTheLibrarysValuesWhetherItGrowsOrShrinks)
{
    // Longer than one block of the append, and a length that is not a multiple of it.
    const int wide = 5000;
    std::vector<float> lows(static_cast<size_t>(wide));
    std::vector<float> highs(static_cast<size_t>(wide));
    for (int i = 0; i < wide; ++i) {
        lows[size_t(i)] = -100.0f - 0.1f * float(i);
        // The values are nudged one float step, so an exact comparison catches any rounding on the
        // way to double.
        highs[size_t(i)] = std::nextafter(-50.0f + 0.01f * float(i), 0.0f);
    }
    Trace t;
    // The sizes grow, shrink, grow back, go to zero and end one short of the full length.
    for (const int n : {3, wide, 7, wide, 0, wide - 1}) {
        t.assignWidened(lows.data(), highs.data(), n);
        ASSERT_EQ(t.size(), n);
        ASSERT_EQ(t.min.size(), size_t(n));
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(t.min[size_t(i)], double(lows[size_t(i)])) << n << " " << i;
            ASSERT_EQ(t.max[size_t(i)], double(highs[size_t(i)])) << n << " " << i;
        }
    }
    // A negative count yields an empty trace.
    t.assignWidened(lows.data(), highs.data(), -4);
    EXPECT_EQ(t.size(), 0);
}

TEST(NuttallWindow, SymmetricFormAndNormalisedMean)
{
    const std::vector<float> raw = PhaseNoiseSpectrum::makeNuttallWindow(4, false);
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_NEAR(raw[0], 0.0f, 1e-6);
    EXPECT_NEAR(raw[1], 0.514746f, 1e-6);
    EXPECT_NEAR(raw[2], 0.514746f, 1e-6);
    EXPECT_NEAR(raw[3], 0.0f, 1e-6);

    const std::vector<float> normal = PhaseNoiseSpectrum::makeNuttallWindow(4, true);
    // The raw mean is 2 * 0.514746 / 4 = 0.257373, so normalising to a mean of 1 makes the middle
    // points 2.0.
    EXPECT_NEAR(normal[1], 2.0f, 1e-5);
    EXPECT_NEAR(normal[2], 2.0f, 1e-5);

    const std::vector<float> big = PhaseNoiseSpectrum::makeNuttallWindow(1 << 16, true);
    double sum = 0.0;
    for (float w : big)
        sum += w;
    EXPECT_NEAR(sum / big.size(), 1.0, 1e-6);
}

TEST(PhaseNoiseSpectrum, PreparesTheTraceAxis)
{
    PhaseNoiseSpectrum spectrum;
    Trace trace;
    ASSERT_TRUE(spectrum.prepare(10, 1e9, 3.125e6, trace));
    EXPECT_EQ(trace.size(), 1024);
    // The start frequency is the centre less half the span, and 2^10 bins share the span.
    EXPECT_DOUBLE_EQ(trace.startFrequency(), 1e9 - 3.125e6 / 2);
    EXPECT_DOUBLE_EQ(trace.binSize(), 3.125e6 / 1024);
    EXPECT_FALSE(spectrum.prepare(0, 1e9, 1e6, trace));
    // Orders of 0 or above kMaxOrder are refused.
    EXPECT_FALSE(spectrum.prepare(PhaseNoiseSpectrum::kMaxOrder + 1, 1e9, 1e6, trace));
}

// A carrier exactly on bin j reads 0 dB at N/2 + j, whatever its amplitude.
TEST(PhaseNoiseSpectrum, ToneOnABinReadsZeroDbThere)
{
    for (int k = 3; k <= 12; ++k) {
        const int n = 1 << k;
        for (const int j : {0, 1, -1, n / 4, -n / 2}) {
            PhaseNoiseSpectrum spectrum;
            Trace trace;
            ASSERT_TRUE(spectrum.prepare(k, 0.0, 1.0, trace));
            Samples s = toneOnBin(n, j, 0.003f);
            const double* p = spectrum.compute(s.data(), trace);
            // Adding n keeps the index non-negative; j = -n/2 lands on bin 0 and j = -1 on bin n/2
            // - 1.
            const int expectedBin = (n / 2 + j + n) % n;
            // 0 dB here relies on the limiter, a window of mean 1 and division by N^2.
            EXPECT_NEAR(p[expectedBin], 0.0, 1e-4) << "k " << k << " bin " << j;
            EXPECT_DOUBLE_EQ(trace.peak().frequency,
                             trace.startFrequency() + expectedBin * trace.binSize())
                << "k " << k;
        }
    }
}

TEST(PhaseNoiseSpectrum, AgreesWithANaiveDoubleDft)
{
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int k = 3; k <= 12; ++k) {
        const int n = 1 << k;
        Samples s = toneOnBin(n, 1, 2.0f);
        for (auto& v : s)
            v += std::complex<float>(noise(random), noise(random));
        s[3] = {0.0f, 0.0f}; // stays 0 through the limiter
        // A copy is kept because compute receives a non-const pointer to s; the reference spectrum
        // works on the samples as captured.
        const Samples captured = s;

        PhaseNoiseSpectrum spectrum;
        Trace trace;
        ASSERT_TRUE(spectrum.prepare(k, 0.0, 1.0, trace));
        spectrum.compute(s.data(), trace);
        const std::vector<double> reference =
            referenceSpectrum(captured, PhaseNoiseSpectrum::makeNuttallWindow(n, true));
        int compared = 0;
        for (int i = 0; i < n; ++i) {
            // Only bins above -100 dB are compared, and more than half of the n bins must qualify.
            if (reference[i] <= -100.0)
                continue;
            ++compared;
            ASSERT_NEAR(trace.max[i], reference[i], 0.01) << "k " << k << " bin " << i;
        }
        EXPECT_GT(compared, n / 2) << "k " << k;
    }
}

TEST(PhaseNoiseSpectrum, AllZeroCaptureGivesMinusInfinityNotNaN)
{
    PhaseNoiseSpectrum spectrum;
    Trace trace;
    ASSERT_TRUE(spectrum.prepare(4, 0.0, 1.0, trace));
    Samples s(16);
    spectrum.compute(s.data(), trace);
    // log10 of zero gives minus infinity rather than NaN.
    for (double v : trace.max)
        EXPECT_TRUE(std::isinf(v) && v < 0);
    // The peak of an all minus-infinity trace reads as the -1000 floor.
    EXPECT_DOUBLE_EQ(trace.peak().level, -1000.0);
}

// A repeat of equal order reuses the window, the plan and every buffer; another order rebuilds.
TEST(PhaseNoiseSpectrum, RepeatOfEqualOrderPlansAndReallocatesNothing)
{
    PhaseNoiseSpectrum spectrum;
    Trace trace;
    Samples s = toneOnBin(1 << 11, 5);
    ASSERT_TRUE(spectrum.prepare(11, 0.0, 1.0, trace));
    spectrum.compute(s.data(), trace);
    // Baselines for the window build counter, the process-wide FFT plan counter and the trace's
    // storage address.
    const int builds = spectrum.windowBuilds();
    const long plans = vtdsp::Fft<float>::plansMade();
    const double* maxData = trace.max.data();

    for (int repeat = 0; repeat < 3; ++repeat) {
        Samples again = toneOnBin(1 << 11, 5);
        ASSERT_TRUE(spectrum.prepare(11, 0.0, 1.0, trace));
        spectrum.compute(again.data(), trace);
    }
    EXPECT_EQ(spectrum.windowBuilds(), builds);
    EXPECT_EQ(vtdsp::Fft<float>::plansMade(), plans);
    EXPECT_EQ(trace.max.data(), maxData);

    // Changing the order rebuilds the window exactly once.
    ASSERT_TRUE(spectrum.prepare(10, 0.0, 1.0, trace));
    EXPECT_EQ(spectrum.windowBuilds(), builds + 1);
}

} // namespace
