// The XKD tests' trace readings: channel power by band integration, window maxima, blanking and
// the highest bin, each clamped to the trace; a window or channel without bins, or a failed
// trace, gives no reading.
#include "suites/generators/XkdTraceMeasures.h"

#include "core/MeasurementHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Marks a case that must give no reading, and is also planted in single bins to stand for a bin
// that failed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// n bins of 1 kHz from start at a level.
Trace flatTrace(int n, double level, double startHz = 0.0)
{
    Trace t;
    t.resize(n);
    std::fill(t.max.begin(), t.max.end(), level);
    // With 1 kHz bins, bin i sits i kHz above startHz, so the cases below can set channels and
    // windows in whole bins.
    t.setBinSize(1e3);
    t.setStartFrequency(startHz);
    return t;
}

} // namespace

TEST(XkdChannelPower, SumsTheChannelsBinsLessTheLastCorrectedForTheRbw)
{
    const struct
    {
        const char* what;
        double ratio;
        double centreHz;
        double widthHz;
        double dbm; // NaN: no reading
    } cases[] = {
        {"ten bins", 1.0, 50e3, 10e3, -20.0},
        {"RBW ten bins wide", 10.0, 50e3, 10e3, -30.0},
        {"one bin", 1.0, 50.5e3, 1e3, -30.0},
        {"below the start: from bin 0", 1.0, 2e3, 10e3, -20.0},
        {"over the end: the last bin left out", 1.0, 97e3, 10e3, -30.0 + 10 * std::log10(7.0)},
        {"wholly above the trace", 1.0, 150e3, 10e3, kNaN},
        {"wholly below the trace", 1.0, -150e3, 10e3, kNaN},
        {"narrower than a bin", 1.0, 50e3, 500.0, kNaN},
        {"no ratio", 0.0, 50e3, 10e3, kNaN},
        {"a NaN centre", 1.0, kNaN, 10e3, kNaN},
    };
    // A hundred bins at -30 dBm. Ten of them sum to -20 dBm, since 10·log10(10) adds 10 dB. A
    // ratio of 10 takes those 10 dB back off, which gives the RBW case its -30 dBm. Seven bins
    // left at the top end give -30 + 10·log10(7).
    const Trace trace = flatTrace(100, -30.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double p = channelPowerDb(trace, c.ratio, c.centreHz, c.widthHz);
        if (std::isnan(c.dbm))
            EXPECT_TRUE(std::isnan(p)) << p;
        else
            EXPECT_NEAR(p, c.dbm, 1e-9);
    }
}

TEST(XkdChannelPower, AFailedSweepOrAFailedBinGivesNoReading)
{
    Trace empty;
    EXPECT_TRUE(std::isnan(channelPowerDb(empty, 1.0, 0.0, 10e3)));
    Trace noBinSize = flatTrace(100, -30.0);
    noBinSize.setBinSize(0.0);
    EXPECT_TRUE(std::isnan(channelPowerDb(noBinSize, 1.0, 50e3, 10e3)));
    Trace withNaN = flatTrace(100, -30.0);
    // Bin 48 lies inside the 45 to 55 kHz channel, so one failed bin spoils the whole sum.
    withNaN.max[48] = kNaN;
    EXPECT_TRUE(std::isnan(channelPowerDb(withNaN, 1.0, 50e3, 10e3)));
    // A reading that is none is no level: a ratio of two such fails its point.
    EXPECT_FALSE(isLevelReading(channelPowerDb(empty, 1.0, 0.0, 10e3)));
}

TEST(XkdTraceWindows, AWindowIsClampedToTheTraceAndEmptyGivesNoLevel)
{
    // Only bins 0, 10 and 19 stand above the -80 dBm floor, so each window's maximum shows which
    // bins survived clamping: {-3, 5} keeps bins 0 and 1 for -10, and {17, 10} keeps 17 to 19 for
    // -30.
    Trace trace = flatTrace(20, -80.0);
    trace.max[0] = -10.0;
    trace.max[10] = -20.0;
    trace.max[19] = -30.0;
    const struct
    {
        long long first;
        long long count;
        double level;
    } cases[] = {
        {8, 5, -20.0},           {-3, 5, -10.0},           {17, 10, -30.0},
        {11, 5, -80.0},          {20, 5, Trace::kNoLevel}, {-10, 5, Trace::kNoLevel},
        {5, 0, Trace::kNoLevel}, {5, -4, Trace::kNoLevel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowMax(trace, c.first, c.count), c.level) << c.first << " " << c.count;
    EXPECT_EQ(windowMax(Trace(), 0, 5), Trace::kNoLevel);
    trace.max[12] = kNaN;
    // A NaN inside the window comes back as the maximum rather than being skipped.
    EXPECT_TRUE(std::isnan(windowMax(trace, 8, 5)));
}

TEST(XkdTraceWindows, BlankingNeedsTwoBinsOfTheClampedWindow)
{
    const struct
    {
        long long first;
        long long count;
        int blanked; // bins set
    } cases[] = {
        {4, 3, 3}, {-2, 4, 2}, {8, 5, 2}, {-2, 3, 0}, {9, 3, 0}, {4, 1, 0}, {12, 3, 0},
    };
    for (const auto& c : cases) {
        Trace trace = flatTrace(10, -80.0);
        // {-2, 4} clamps to bins 0 and 1 and is blanked, while {-2, 3} keeps only bin 0 and {9, 3}
        // only bin 9, too few to blank.
        blankWindow(trace, c.first, c.count, -200.0);
        EXPECT_EQ(std::count(trace.max.begin(), trace.max.end(), -200.0), c.blanked)
            << c.first << " " << c.count;
    }
}

TEST(XkdTraceWindows, TheHighestBinIsTheFirstOfEqualMaximaBeforeTheEnd)
{
    Trace trace = flatTrace(10, -80.0);
    trace.max[3] = -20.0;
    trace.max[6] = -20.0;
    trace.max[8] = -10.0;
    // The second argument bounds the search from above. 50 is cut to the ten bins. 8 leaves the
    // equal -20 dBm maxima at bins 3 and 6 and returns 3. 0, or an empty trace, gives -1.
    EXPECT_EQ(highestBin(trace, 10), 8);
    EXPECT_EQ(highestBin(trace, 50), 8);
    EXPECT_EQ(highestBin(trace, 8), 3);
    EXPECT_EQ(highestBin(trace, 3), 0);
    EXPECT_EQ(highestBin(trace, 0), -1);
    EXPECT_EQ(highestBin(Trace(), 10), -1);
    trace.max[0] = kNaN;
    // Unlike windowMax, this passes over a NaN bin: alone it gives -1, and with bin 1 behind it
    // bin 1 wins.
    EXPECT_EQ(highestBin(trace, 1), -1);
    EXPECT_EQ(highestBin(trace, 2), 1);
}
