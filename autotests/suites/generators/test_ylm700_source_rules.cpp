// The rules of the YLM700 source tests that need no bench: the blanking peak search, the
// harmonic relation, the carrier's tolerance, the limits by band, the judging of readings and
// the report cells.
#include "suites/generators/CollectHarmonicData_YLM700.h"
#include "suites/generators/SpurSearch.h"
#include "suites/generators/TestSourcePower_YLM700.h"
#include "suites/generators/TestSpurious_YLM700.h"
#include "suites/generators/TestTimebase_YLM700.h"
#include "suites/generators/TestTraceNoise_YLM700.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// With 250 kHz bins the highest level -10 appears at indices 3 and 5, and the first one wins.
// Indices 1 to 5 are set to -200 so they cannot win again. The second search then finds -30 at
// index 9 and blanks indices 7 to 11. That range is clipped to 7 to 9, and index 6 keeps -50.
TEST(YlmSpurSearch, ASearchFindsTheFirstHighestBinAndBlanksHalfAMegahertzAroundIt)
{
    // 250 kHz bins: half = int(4) / 2 = 2 bins on either side.
    std::vector<double> levels = {-90, -80, -70, -10, -60, -10, -50, -40, -95, -30};
    const SpurSearch::Peak first = SpurSearch::blankingSearch(levels, 250e3, {});
    EXPECT_EQ(first.index, 3);
    EXPECT_EQ(first.level, -10.0);
    EXPECT_EQ(levels, (std::vector<double>{-90, -200, -200, -200, -200, -200, -50, -40, -95, -30}));
    // Passing the first peak as the previous one matters only when nothing can be blanked; here a
    // new peak is found, so the previous one is not returned.
    const SpurSearch::Peak second = SpurSearch::blankingSearch(levels, 250e3, first);
    EXPECT_EQ(second.index, 9);
    EXPECT_EQ(second.level, -30.0);
    // Clamped at the end of the trace.
    EXPECT_EQ(levels[7], -200.0);
    EXPECT_EQ(levels[9], -200.0);
    EXPECT_EQ(levels[6], -50.0);
}

struct NoSearchCase
{
    const char* what;
    std::vector<double> levels;
    double binHz;
};

// The trace cannot be blanked in any of these cases. The search must then hand back the peak it
// was given and leave every level untouched.
TEST(YlmSpurSearch, ASearchThatCannotBlankYieldsThePreviousPeakAndChangesNothing)
{
    const NoSearchCase cases[] = {
        {"an empty trace (a failed sweep)", {}, 39062.5},
        {"one bin", {-20.0}, 39062.5},
        {"bins wider than a megahertz", {-20.0, -10.0, -30.0}, 2e6},
        {"no bin size", {-20.0, -10.0}, 0.0},
    };
    // A non-default previous peak lets the check show it is passed back rather than reset to an
    // empty one.
    const SpurSearch::Peak previous{7, -42.0};
    for (const NoSearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> levels = c.levels;
        const SpurSearch::Peak found = SpurSearch::blankingSearch(levels, c.binHz, previous);
        EXPECT_EQ(found.index, previous.index);
        EXPECT_EQ(found.level, previous.level);
        EXPECT_EQ(levels, c.levels);
    }
}

// NaN compares false with any level, so the search must skip those bins instead of keeping one as
// the highest; the real maximum -20 at index 3 wins.
TEST(YlmSpurSearch, NanBinsNeverWin)
{
    std::vector<double> levels = {kNan, -50.0, kNan, -20.0, kNan};
    const SpurSearch::Peak found = SpurSearch::blankingSearch(levels, 500e3, {});
    EXPECT_EQ(found.index, 3);
    EXPECT_EQ(found.level, -20.0);

    // Nothing but NaN: no level that could pass for a line.
    std::vector<double> unread(5, kNan);
    const SpurSearch::Peak none = SpurSearch::blankingSearch(unread, 500e3, {});
    EXPECT_EQ(none.index, 0);
    // Checking "not above -1000" accepts either a NaN level or a very low floor, so the test does
    // not fix which one an all-NaN trace yields.
    EXPECT_FALSE(none.level > -1000.0);
}

struct RelationCase
{
    double lineHz;
    bool related;
};

// The cases bracket the tolerance: 3 GHz + 199 kHz counts and + 201 kHz does not. Ratios 2 and 3,
// and 1/2 and 1/4, are related. Ratios 0.75 and 1.5 are not whole numbers or whole fractions. The
// carrier itself and 0 Hz are not harmonics.
TEST(YlmSpurSearch, LinesNearAWholeMultipleOrSubmultipleOfTheCarrierAreHarmonics)
{
    const double carrier = 1e9;
    const RelationCase cases[] = {
        {2e9, true},         {3e9 + 199e3, true}, {3e9 + 201e3, false},
        {3e9 - 199e3, true}, {0.5e9, true},       {0.25e9, true},
        {0.75e9, false},     {1.5e9, false},      {1e9 + 123.4e6, false},
        {carrier, false},    {0.0, false},
    };
    for (const RelationCase& c : cases) {
        SCOPED_TRACE(c.lineHz);
        EXPECT_EQ(SpurSearch::harmonicallyRelated(c.lineHz, carrier), c.related);
    }
}

struct CarrierCase
{
    double testHz;
    double foundHz;
    bool on;
};

// The window is the larger of 5 ppm and 20 kHz. At 1 GHz, 5 ppm is 5 kHz, so 20 kHz applies. At 40
// GHz, 5 ppm is 200 kHz. NaN never counts as on frequency. At 40 MHz a reading of 0 Hz is 40 MHz
// off, so it fails.
TEST(YlmSpurSearch, TheCarrierMayLieFivePpmOffAtLeastTwentyKilohertz)
{
    const CarrierCase cases[] = {
        {1e9, 1e9 + 20e3, true},    {1e9, 1e9 - 20e3, true},        {1e9, 1e9 + 20.001e3, false},
        {40e9, 40e9 + 200e3, true}, {40e9, 40e9 + 200.01e3, false}, {1e9, kNan, false},
        {40e6, 0.0, false},
    };
    for (const CarrierCase& c : cases) {
        SCOPED_TRACE(c.foundHz - c.testHz);
        EXPECT_EQ(SpurSearch::carrierOnFrequency(c.foundHz, c.testHz), c.on);
    }
}

struct BandLimitCase
{
    double frequencyHz;
    double limit;
};

// The first limit applies below 8 GHz and the second from exactly 8 GHz upward. Both lookups share
// this split.
TEST(YlmSourceRules, TheSpuriousLimitAndTheSourcePowerToleranceChangeAt8GHz)
{
    const QVector<double> limits = {-50.0, -45.0};
    const BandLimitCase cases[] = {{40e6, -50.0}, {7.999e9, -50.0}, {8e9, -45.0}, {40e9, -45.0}};
    for (const BandLimitCase& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        EXPECT_EQ(TestSpurious_YLM700::limitAt(c.frequencyHz, limits), c.limit);
        EXPECT_EQ(TestSourcePower_YLM700::toleranceAt(c.frequencyHz, limits), c.limit);
    }
    // With no limits loaded, the lookup yields NaN rather than a number.
    EXPECT_TRUE(std::isnan(TestSpurious_YLM700::limitAt(1e9, {})));
}

struct ProductCase
{
    int product;
    double testHz;
    bool measured;
};

// The cases fit product 3 as twice the tone, since 21.75 GHz doubled is 43.5 GHz, and product 8 as
// seven times it, since 43.5/7 GHz times seven is 43.5 GHz. Products 0 to 2 count only from 10
// GHz; 9.99 GHz drops product 0 but keeps product 3.
TEST(YlmSourceRules, SubHarmonicsFrom10GHzAndNoProductAbove43Point5GHz)
{
    const double sixPointTwo = 43.5e9 / 7.0;
    const ProductCase cases[] = {
        {0, 9.99e9, false}, {0, 10e9, true},           {2, 10e9, true},
        {3, 9.99e9, true},  {8, sixPointTwo, true},    {8, sixPointTwo + 1.0, false},
        {3, 21.75e9, true}, {3, 21.75e9 + 1.0, false}, {2, 40e9, true},
    };
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product << " at " << c.testHz);
        EXPECT_EQ(CollectHarmonicData_YLM700::measuresProduct(c.product, c.testHz, c.testHz),
                  c.measured);
    }
}

struct ToneCase
{
    double peak;
    double estimate;
    bool found;
};

// Every case has the peak below or near its estimate. 4.9 dB under is found; 5.01 dB under is not.
// A -1000 peak is refused even though it lies above its -2000 estimate. A NaN on either side is
// never found.
TEST(YlmSourceRules, TheTimebaseToneIsFoundOnlyAsAReadingWithin5DbOfTheEstimate)
{
    const ToneCase cases[] = {
        {0.0, 4.9, true},          {-5.0, 0.0, true},  {-5.01, 0.0, false},
        {-1000.0, -2000.0, false}, {kNan, 4.9, false}, {0.0, kNan, false},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.peak << " vs " << c.estimate);
        EXPECT_EQ(TestTimebase_YLM700::toneFound(c.peak, c.estimate), c.found);
    }
}

struct ErrorCellCase
{
    double error;
    bool pass;
    const char* cell;
};

// The window -11.5 to -8.5 is centred on -10, so the cell shows the reading minus -10. It is
// signed and given to two decimals, with a star added when the point's pass flag is false.
TEST(YlmSourceRules, ASourcePowerCellShowsItsSignedErrorAndStarsAFailure)
{
    const ErrorCellCase cases[] = {{0.42, true, "+0.42"},
                                   {-1.73, false, "-1.73*"},
                                   {0.0, true, "+0.00"},
                                   {2.5, false, "+2.50*"}};
    for (const ErrorCellCase& c : cases) {
        TestPoint point;
        point.min_val = -11.5;
        point.max_val = -8.5;
        point.actual_val = -10.0 + c.error;
        point.pass = c.pass;
        EXPECT_EQ(TestSourcePower_YLM700::errorCell(point), QString::fromLatin1(c.cell));
    }
}

// The noise is the RMS of each point's dB ratio to the reference, after the ratios' mean is taken
// away. A matching trace gives 0.
TEST(YlmSourceRules, TraceNoiseIsTheRmsOfAZeroMeanWanderAndZeroForAStableThru)
{
    using Trace = QVector<std::complex<double>>;
    const Trace reference = {{0.5, 0.1}, {0.2, -0.4}, {-0.3, 0.3}, {0.1, 0.6}};
    EXPECT_NEAR(TestTraceNoise_YLM700::traceNoise(reference, reference), 0.0, 1e-12);

    // +x dB and -x dB at alternate points: mean 0, RMS x.
    const double x = 0.05;
    Trace wander = reference;
    // Scaling an amplitude by 10^(±x/20) moves it by ±x dB. Four points alternate +0.05 and -0.05,
    // so the mean is 0 and the RMS is 0.05.
    for (int i = 0; i < wander.size(); ++i)
        wander[i] *= std::pow(10.0, (i % 2 == 0 ? x : -x) / 20.0);
    EXPECT_NEAR(TestTraceNoise_YLM700::traceNoise(wander, reference), x, 1e-9);

    // A constant offset is no noise: sqrt(x^2) - x.
    Trace offset = reference;
    for (std::complex<double>& v : offset)
        v *= std::pow(10.0, x / 20.0);
    // Every point is 0.05 dB up, so the mean removes all of it and the RMS of what is left is 0.
    EXPECT_NEAR(TestTraceNoise_YLM700::traceNoise(offset, reference), 0.0, 1e-9);

    // An empty trace has no ratios to average, so the noise is NaN rather than 0.
    EXPECT_TRUE(std::isnan(TestTraceNoise_YLM700::traceNoise({}, reference)));
}

} // namespace
