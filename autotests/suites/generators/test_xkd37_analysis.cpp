// The distortion test's analysis functions on made signals: demodulation, the tone from zero
// crossings, the resonator's gain at its tone, and the distortion of a tone with a known second
// harmonic, with the signals that hold no tone or too few samples.
#include "suites/generators/ThdAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Used to build the test signals below.
constexpr double kPi = 3.14159265358979323846;
// Sample rate for the zero-crossing and demodulation tests; the resonator and THD tests use 39062
// Hz instead.
constexpr double kRate = 312500.0;

// The 0.3 rad phase keeps the first sample off zero, and offset shifts the whole wave up or down.
std::vector<float> sine(double hz, double rate, size_t n, double offset = 0.0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(std::sin(2.0 * kPi * hz * double(i) / rate + 0.3) + offset);
    return x;
}

// start is the first sample index passed to the crossing count; a tolerance of 0 demands the exact
// value.
struct CrossingCase
{
    const char* what;
    std::vector<float> samples;
    int64_t start;
    double hz;
    double tolerance;
};

TEST(Xkd37Analysis, ZeroCrossingsGiveTheToneOrZeroWhenThereIsNone)
{
    // At 1 Hz, 200000 samples span 0.64 s, so the phase runs from 0.3 to about 4.32 rad and
    // crosses zero only once at pi. That is too few crossings to give a period, so the result is
    // 0. Starting at the last index or later also gives 0.
    const CrossingCase cases[] = {
        {"1 kHz sine", sine(1000.0, kRate, 65536), 1024, 1000.0, 0.01},
        {"constant", std::vector<float>(65536, 0.5f), 1024, 0.0, 0.0},
        {"all zeros", std::vector<float>(65536, 0.0f), 1024, 0.0, 0.0},
        {"less than a cycle", sine(1.0, kRate, 200000), 1024, 0.0, 0.0},
        {"start past the end", sine(1000.0, kRate, 2000), 2000, 0.0, 0.0},
        {"empty", {}, 0, 0.0, 0.0},
    };
    for (const CrossingCase& c : cases)
        EXPECT_NEAR(zeroCrossingFrequency(c.samples, kRate, c.start), c.hz, c.tolerance) << c.what;
}

TEST(Xkd37Analysis, DemodulationGivesPowerAndUnwrappedFrequency)
{
    struct Case
    {
        const char* what;
        double hz; // the phase turns at this rate, across -pi/+pi every turn
    };
    const Case cases[] = {{"constant phase", 0.0},
                          {"1 kHz", 1000.0},
                          {"-1 kHz", -1000.0},
                          {"30 kHz", 30000.0},
                          {"-120 kHz", -120000.0}};
    for (const Case& c : cases) {
        // The phase is folded back into [0, 2pi) by fmod, so the demodulator has to unwrap each
        // jump across the boundary to recover a steady frequency.
        std::vector<std::complex<float>> iq(1000);
        for (size_t i = 0; i < iq.size(); ++i)
            iq[i] = std::polar(
                0.5f, float(std::fmod(2.0 * kPi * c.hz * double(i) / kRate + 3.0, 2.0 * kPi)));
        std::vector<float> power;
        std::vector<float> frequency;
        // At -120 kHz each sample turns the phase by 2pi*120000/312500 ≈ -2.41 rad. That is still
        // under pi in size, so unwrapping can recover it to within 0.5 Hz.
        demodulatePhase(power, frequency, iq, int32_t(iq.size()), kRate);
        ASSERT_EQ(power.size(), iq.size()) << c.what;
        ASSERT_EQ(frequency.size(), iq.size()) << c.what;
        EXPECT_NEAR(power[10], 0.25, 1e-6) << c.what;
        // The first sample has no predecessor, so its frequency is exactly 0.
        EXPECT_EQ(frequency[0], 0.0f) << c.what;
        for (size_t i = 1; i < frequency.size(); ++i)
            ASSERT_NEAR(frequency[i], c.hz, 0.5) << c.what << " at " << i;
    }
}

TEST(Xkd37Analysis, DemodulationOfNothingLeavesTheOutputs)
{
    std::vector<float> power = {1.0f};
    std::vector<float> frequency = {2.0f};
    // Called with empty input but a count of 10, it leaves both outputs exactly as they were,
    // neither resized nor overwritten.
    demodulatePhase(power, frequency, {}, 10, kRate);
    EXPECT_EQ(power, std::vector<float>{1.0f});
    EXPECT_EQ(frequency, std::vector<float>{2.0f});
}

TEST(Xkd37Analysis, TheResonatorPassesItsToneWithUnitGain)
{
    // Centre and bandwidth are passed as fractions of the sample rate: 1000 Hz and 50 Hz at 39062
    // Hz.
    const double rate = 39062.0;
    const std::vector<float> tone = sine(1000.0, rate, 8192);
    const std::vector<double> in(tone.begin(), tone.end());
    std::vector<double> out(in.size());
    resonatorFilter(in.data(), out.data(), 1000.0 / rate, 50.0 / rate, int32_t(in.size()));
    double peak = 0.0;
    // Only the second half is searched, after the filter has settled, and the peak must be within
    // 1 % of the unit input.
    for (size_t i = 4096; i < out.size(); ++i)
        peak = std::max(peak, std::fabs(out[i]));
    EXPECT_NEAR(peak, 1.0, 0.01);

    std::vector<double> untouched(3, 7.0);
    // With only three samples the output buffer is left holding its 7.0 values.
    resonatorFilter(in.data(), untouched.data(), 0.1, 0.01, 3);
    EXPECT_EQ(untouched, std::vector<double>(3, 7.0));
}

struct ThdCase
{
    const char* what;
    // The harmonic is added as a cosine at twice the fundamental.
    double secondHarmonic; // relative to the fundamental
    size_t samples;
    double f0;
    double expected; // NaN: no reading
    double tolerance;
};

TEST(Xkd37Analysis, ThdIsTheHarmonicsOverTheFundamental)
{
    const double rate = 39062.0;
    // THD is returned as a ratio: a 0.1 harmonic reads 0.100. A NaN result marks no reading: an f0
    // of 0, only 2048 samples, or none at all.
    const ThdCase cases[] = {
        {"pure sine", 0.0, 8192, 1000.0, 0.0, 0.002},
        {"10 % second harmonic", 0.1, 8192, 1000.0, 0.100, 0.002},
        {"no tone found", 0.1, 8192, 0.0, NAN, 0.0},
        {"2048 samples", 0.1, 2048, 1000.0, NAN, 0.0},
        {"no samples", 0.1, 0, 1000.0, NAN, 0.0},
    };
    for (const ThdCase& c : cases) {
        std::vector<double> x(c.samples);
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = 2.0 * kPi * 1000.0 * double(i) / rate;
            x[i] = std::cos(t) + c.secondHarmonic * std::cos(2.0 * t);
        }
        const double thd = measureThd(x, rate, c.f0);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(thd)) << c.what << ": " << thd;
        else
            EXPECT_NEAR(thd, c.expected, c.tolerance) << c.what;
    }
}

} // namespace
