// How a requested sample rate becomes a rate plan, and the taps of its interpolation stages.
#include "InterpChain.h"
#include "RatePlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

double justAbove(double rate)
{
    return std::nextafter(rate, std::numeric_limits<double>::infinity());
}

// Each row is one band of rates; its bottom is the smallest double above the next band's top, so
// checking both ends proves the band edges fall exactly where the table puts them.
TEST(XkdRatePlan, BothEndsOfEveryBand)
{
    const struct
    {
        double top;    // the band's highest rate
        double bottom; // its lowest: just above the next band's top
        int factorC, factorB, factorA;
        int tapsC, tapsB, tapsA;
        int filterDelay;
    } bands[] = {
        {54e6, justAbove(22e6), 1, 1, 1, 33, 33, 33, 0},
        {22e6, justAbove(12.5e6), 1, 1, 2, 33, 33, 65, 32},
        {12.5e6, justAbove(6.25e6), 1, 1, 4, 33, 33, 129, 64},
        {6.25e6, justAbove(3.125e6), 1, 2, 4, 33, 65, 129, 192},
        {3.125e6, justAbove(1.5625e6), 1, 4, 4, 33, 129, 129, 320},
        {1.5625e6, justAbove(781250), 1, 8, 4, 33, 257, 129, 576},
        {781250, justAbove(390625), 2, 8, 4, 65, 257, 129, 1600},
        {390625, justAbove(195312.5), 4, 8, 4, 129, 257, 129, 2624},
        {195312.5, justAbove(97656.25), 8, 8, 4, 257, 257, 129, 4672},
        {97656.25, justAbove(48828.125), 16, 8, 4, 513, 257, 129, 8768},
        {48828.125, justAbove(24414.0625), 32, 8, 4, 1025, 257, 129, 16960},
        {24414.0625, justAbove(12207.03125), 64, 8, 4, 2049, 257, 129, 33344},
    };
    for (const auto& band : bands) {
        // Worked example for the 781250 row: 2 * 8 * 4 = 64, so the top runs the stream clock at
        // 781250 * 64 = 50e6. The bottom, just above 390625, runs it just above 25e6.
        const int interpolation = band.factorA * band.factorB * band.factorC;
        // Counts only factors above 1, so {1, 2, 4} gives two stages and the top row gives none.
        const int stages = (band.factorA > 1) + (band.factorB > 1) + (band.factorC > 1);
        // The top of a band runs the stream clock at 50 MHz (54 MHz without stages), the bottom
        // at just above 25 MHz (22 MHz): only the bottom takes the three-fold sample clock.
        for (const bool top : {true, false}) {
            const double rate = top ? band.top : band.bottom;
            SCOPED_TRACE(testing::Message() << "rate " << rate);
            const auto plan = xkd::makeRatePlan(rate);
            ASSERT_TRUE(plan.has_value());
            EXPECT_EQ(plan->sampleRate, rate);
            EXPECT_EQ(plan->stageCount, stages);
            EXPECT_EQ(plan->factorC, band.factorC);
            EXPECT_EQ(plan->factorB, band.factorB);
            EXPECT_EQ(plan->factorA, band.factorA);
            EXPECT_EQ(plan->tapsC, band.tapsC);
            EXPECT_EQ(plan->tapsB, band.tapsB);
            EXPECT_EQ(plan->tapsA, band.tapsA);
            // In the table, filterDelay = (tapsA-1)/2 + (tapsB-1)/2 * factorA + (tapsC-1)/2 *
            // factorB * factorA, counting only stages whose factor exceeds 1. The 1600 row works
            // out as 64 + 128*4 + 32*32.
            EXPECT_EQ(plan->filterDelay, band.filterDelay);
            EXPECT_DOUBLE_EQ(plan->streamClock, rate * interpolation);
            EXPECT_EQ(plan->lowClock, !top);
            // The top of a band doubles the stream clock and the bottom triples it. For 22e6 with
            // factor 2, 44e6 becomes an 88e6 sample clock.
            EXPECT_DOUBLE_EQ(plan->sampleClock(), rate * interpolation * (top ? 2 : 3));
        }
    }
}

TEST(XkdRatePlan, NamedRates)
{
    // 22e6 is the top of the second band, so it takes factorA 2.
    const auto at22 = xkd::makeRatePlan(22e6);
    ASSERT_TRUE(at22);
    EXPECT_EQ(at22->factorA, 2);
    EXPECT_DOUBLE_EQ(at22->streamClock, 44e6);
    EXPECT_FALSE(at22->lowClock);
    EXPECT_DOUBLE_EQ(at22->sampleClock(), 88e6);

    // One hertz above 22e6 falls to the bottom of the first band: no stages, no filter delay, and
    // the three-fold clock.
    const auto above22 = xkd::makeRatePlan(22000001);
    ASSERT_TRUE(above22);
    EXPECT_EQ(above22->stageCount, 0);
    EXPECT_EQ(above22->filterDelay, 0);
    EXPECT_DOUBLE_EQ(above22->streamClock, 22000001);
    EXPECT_TRUE(above22->lowClock);
    EXPECT_DOUBLE_EQ(above22->sampleClock(), 66000003);

    // 12500 lies in the slowest band, whose total factor is 64 * 8 * 4 = 2048, so 12500 * 2048 =
    // 25.6e6.
    const auto slowest = xkd::makeRatePlan(12500);
    ASSERT_TRUE(slowest);
    EXPECT_DOUBLE_EQ(slowest->streamClock, 25.6e6);
    EXPECT_EQ(slowest->filterDelay, 33344);

    // 12207.03125 is the exclusive lower limit of the slowest band, so it is rejected along with
    // anything below it and with zero, negative and NaN rates.
    for (const double rate : {12207.0, 12207.03125, 0.0, -1e6, std::nan("")})
        EXPECT_FALSE(xkd::makeRatePlan(rate).has_value()) << rate;
}

// |H(f)| of real taps, f relative to their sample rate.
double magnitudeAt(const std::vector<float>& taps, double f)
{
    // Sums taps[k] * e^(-j 2 pi f k) directly, costing one pass over the taps per frequency.
    std::complex<double> sum = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k)
        sum += double(taps[k]) * std::polar(1.0, -2.0 * pi * f * double(k));
    return std::abs(sum);
}

TEST(XkdInterpTaps, EveryStageIsAUnitGainLowPassWithItsCutoff)
{
    for (const int factor : {2, 4, 8, 16, 32, 64}) {
        SCOPED_TRACE(testing::Message() << "factor " << factor);
        // Same sizing rule as the table: 32 taps per unit of factor plus one, e.g. 65 for factor
        // 2. The cutoff 0.5/factor is half the lower rate, measured at the higher one.
        const int count = 32 * factor + 1;
        const double cutoff = 0.5 / factor;
        const std::vector<float> taps = xkd::designInterpTaps(count, cutoff);
        ASSERT_EQ(taps.size(), std::size_t(count));

        double sum = 0.0;
        for (float t : taps)
            sum += t;
        // A tap sum of 1 means a DC gain of 1.
        EXPECT_NEAR(sum, 1.0, 1e-6);
        // Mirror-equal taps give the filter a linear phase.
        for (int k = 0; k < count / 2; ++k)
            ASSERT_EQ(taps[k], taps[count - 1 - k]) << k;

        // -6 dB is half amplitude, since 20*log10(0.5) is about -6.02.
        EXPECT_NEAR(20 * std::log10(magnitudeAt(taps, cutoff)), -6.0, 0.1);
        double worstStop = 0.0;
        // Scans from 1.5 * cutoff up to 0.5 in steps of a quarter of 1/count. For factor 2 that is
        // 0.375 to 0.5.
        for (double f = 1.5 * cutoff; f <= 0.5; f += 0.25 / count)
            worstStop = std::max(worstStop, magnitudeAt(taps, f));
        EXPECT_LT(20 * std::log10(worstStop), -80.0);
    }
}

TEST(XkdInterpTaps, ACutoffAtHalfTheRateIsNarrowedTo049)
{
    // Cutoffs of 0.5 and 0.7 yield the taps of 0.49, while 0.45 keeps taps of its own.
    EXPECT_EQ(xkd::designInterpTaps(33, 0.5), xkd::designInterpTaps(33, 0.49));
    EXPECT_EQ(xkd::designInterpTaps(33, 0.7), xkd::designInterpTaps(33, 0.49));
    EXPECT_NE(xkd::designInterpTaps(33, 0.45), xkd::designInterpTaps(33, 0.49));
}

} // namespace
