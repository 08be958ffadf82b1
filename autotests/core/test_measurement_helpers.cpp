/*
 * Checks the numeric helpers behind the measurements: dB conversion and tolerance, rounding and
 * clamping, the orderings used for a maximum search and for qsort, band power and windowed maxima
 * over a spectrum trace, IQ waveform loading and the app data folder. The expected values set out
 * each helper's contract. Above all they fix the sentinel each one returns for empty, clipped or
 * invalid input, which callers tell apart from a real level.
 */
#include "core/MeasurementHelpers.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

// A difference equal to the tolerance fails. 1.0 against 1.5 is 0.5 apart and is rejected, while
// 0.4 apart passes in either order.
TEST(LevelHelpers, ConversionsAndStrictTolerance)
{
    EXPECT_DOUBLE_EQ(dbToLinear(20.0), 100.0);
    EXPECT_DOUBLE_EQ(linearToDb(1000.0), 30.0);
    EXPECT_DOUBLE_EQ(linearToDb(dbToLinear(-37.5)), -37.5);
    EXPECT_TRUE(std::isinf(linearToDb(0.0)));
    EXPECT_FALSE(withinTolerance(1.0, 1.5, 0.5));
    EXPECT_TRUE(withinTolerance(1.0, 1.4, 0.5));
    EXPECT_TRUE(withinTolerance(1.4, 1.0, 0.5));
}

TEST(LevelHelpers, RoundToHundredths)
{
    // 1.005 goes to 1.00 because the double nearest 1.005 lies just below it, so the rounding
    // never sees an exact half.
    const struct
    {
        double in;
        double out;
    } rows[] = {
        {2.344, 2.34},
        {2.345, 2.35},
        {1.005, 1.00},
        {0.0, 0.0},
        // Negative values round half away from zero, like positive ones.
        {-1.234, -1.23},
        {-1.235, -1.24},
        {-2.344, -2.34},
        {-0.004, 0.0},
        // Far outside the 32-bit range the value is still rounded, never wrapped.
        {1e12 + 0.126, 1e12 + 0.13},
        {-3e10 - 0.004, -3e10},
    };
    // The allowed error is relative to the expected value's magnitude, with a floor of 1e-9 for
    // values below 1.
    for (const auto& r : rows)
        EXPECT_NEAR(roundToHundredths(r.in), r.out, 1e-9 * std::max(1.0, std::fabs(r.out))) << r.in;
    // NaN passes through the rounding as NaN rather than turning into a number.
    EXPECT_TRUE(std::isnan(roundToHundredths(std::nan(""))));
    // A small negative value prints as "0.00", never "-0.00".
    EXPECT_EQ(QString::asprintf("%.2f", roundToHundredths(-0.004)), QStringLiteral("0.00"));
}

TEST(LevelHelpers, ClampIntRaisesThenLowers)
{
    int v = -5;
    clampInt(v, 0, 10);
    EXPECT_EQ(v, 0);
    v = 50;
    clampInt(v, 0, 10);
    EXPECT_EQ(v, 10);
    // 3 is first raised to 8 and then lowered to 2. The lower bound is applied before the upper
    // one, so when lo is above hi the upper bound wins.
    v = 3;
    clampInt(v, 8, 2); // lo > hi leaves hi
    EXPECT_EQ(v, 2);
}

TEST(Orderings, MaximumSearchKeepsTheFirstOfEqualLevels)
{
    // Each point is a frequency and a level. levelLess compares levels only, so the two -5 points
    // tie.
    const std::vector<LevelPoint> points = {{1e6, -10}, {2e6, -5}, {3e6, -5}};
    // std::max_element keeps the first of equal largest elements, so the tie goes to the lower
    // frequency, 2e6.
    const auto best = std::max_element(points.begin(), points.end(), levelLess);
    EXPECT_EQ(best->first, 2e6);
}

TEST(Orderings, CompareDoublesSortsAscending)
{
    double values[] = {3.0, -1.0, 2.5, -1.0, 0.0};
    std::qsort(values, 5, sizeof(double), compareDoubles);
    EXPECT_TRUE(std::is_sorted(std::begin(values), std::end(values)));
    // A NaN compares equal to 1.0 here, so it is ordered neither before nor after a number.
    const double nan = std::nan("");
    const double one = 1.0;
    EXPECT_EQ(compareDoubles(&nan, &one), 0);
    EXPECT_EQ(compareDoubles(&one, &one), 0);
}

TEST(BandPower, FlatTraceInsideGivesItsLevel)
{
    // Averaging a flat trace over any band gives back its level whatever the bin count, so -100 dB
    // is expected for every band width.
    std::vector<double> trace(4000, -100.0);
    // 1 kHz offset at 1 Hz bins: a 100-bin band wholly inside the trace.
    EXPECT_NEAR(bandPowerDb(trace.data(), 4000, 1000, 1000.0, 1.0), -100.0, 1e-9);
    // The band widths of the decade offsets: 4, 10, 100, 1k, 10k and 10k Hz.
    std::vector<double> wide(2000000, -100.0);
    // Each offset's band lies wholly inside the 2,000,000 one-hertz bins. None is clipped, so each
    // reads the flat level.
    for (double offset : {10.0, 100.0, 1e3, 1e4, 1e5, 1e6})
        EXPECT_NEAR(bandPowerDb(wide.data(), 2000000, 0, offset, 1.0), -100.0, 1e-9) << offset;
}

TEST(BandPower, ClippedBandsKeepTheFullBinCount)
{
    std::vector<double> trace(100, -100.0);
    // Band wholly before the first bin.
    EXPECT_TRUE(std::isinf(bandPowerDb(trace.data(), 100, -500, 10.0, 1.0)));
    EXPECT_LT(bandPowerDb(trace.data(), 100, -500, 10.0, 1.0), 0.0);
    // Band past the last bin: only the last bin, divided by the 4-bin band width.
    trace[99] = -50.0;
    // The result is -50 - 10·log10(4), about -56.02 dB. The one bin counted is averaged over the
    // band's 4 bins, and the three bins outside the trace count as no power.
    EXPECT_NEAR(bandPowerDb(trace.data(), 100, 500, 10.0, 1.0), -50.0 - 10.0 * std::log10(4.0),
                1e-9);
}

TEST(BandPower, DegenerateInputsReadNothingAndDivideByNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> trace(10, -20.0);
    // A null trace or an empty one yields minus infinity without reading a bin.
    EXPECT_EQ(bandPowerDb(nullptr, 10, 0, 10.0, 1.0), -inf);
    EXPECT_EQ(bandPowerDb(trace.data(), 0, 0, 10.0, 1.0), -inf);
    // A zero or negative bin width gives minus infinity as well, instead of a bin count.
    EXPECT_EQ(bandPowerDb(trace.data(), 10, 0, 10.0, 0.0), -inf);
    EXPECT_EQ(bandPowerDb(trace.data(), 10, 0, 10.0, -1.0), -inf);
    // Bins wider than the band: no bin in the band, so no division by zero.
    EXPECT_EQ(bandPowerDb(trace.data(), 10, 20, 10.0, 100.0), -inf);
    // A band measured in 1e-300 Hz bins asks for a bin count no integer holds, and the result is
    // still minus infinity.
    EXPECT_EQ(bandPowerDb(trace.data(), 10, 0, 1e300, 1e-300), -inf);
}

TEST(TraceMax, WindowsAtAndBeyondTheEnds)
{
    std::vector<double> trace(101, -80.0);
    // Every bin sits at -80 except bin 50, so any window that holds bin 50 returns its level. That
    // level comes back rounded through float, so it matches only after the same cast.
    trace[50] = -23.456789;
    // start 0, 1 Hz bins: window [40, 60].
    EXPECT_EQ(traceMaxInWindow(trace.data(), 101, 0.0, 1.0, 50.0, 20.0),
              static_cast<double>(static_cast<float>(-23.456789)));
    // Exactly the whole trace.
    EXPECT_NE(traceMaxInWindow(trace.data(), 101, 0.0, 1.0, 50.0, 100.0), -1.0);
    // One bin beyond either end.
    EXPECT_EQ(traceMaxInWindow(trace.data(), 101, 0.0, 1.0, 50.0, 102.0), -1.0);
    // Span 102 at center 50 gives [-1, 101], center 49 gives [-1, 99] and center 51 gives [1,
    // 101]. Each window leaves the trace by one bin, and -1.0 marks a window that does not fit.
    EXPECT_EQ(traceMaxInWindow(trace.data(), 101, 0.0, 1.0, 49.0, 100.0), -1.0);
    EXPECT_EQ(traceMaxInWindow(trace.data(), 101, 0.0, 1.0, 51.0, 100.0), -1.0);
}

TEST(TraceMax, SentinelsForQuietOrInvalidWindows)
{
    std::vector<double> quiet(50, -600.0);
    // Bins all at -600 lie below -500, and -500 is what comes back. It is the same value as for a
    // window that looks at no bin.
    EXPECT_EQ(traceMaxInWindow(quiet.data(), 50, 0.0, 1.0, 25.0, 10.0), -500.0);
    // lo > hi (negative span): no bin looked at.
    EXPECT_EQ(traceMaxInWindow(quiet.data(), 50, 0.0, 1.0, 25.0, -10.0), -500.0);
    // -1.0, unlike -500, marks input the search cannot use: a zero bin width, a NaN center or an
    // empty trace.
    EXPECT_EQ(traceMaxInWindow(quiet.data(), 50, 0.0, 0.0, 25.0, 10.0), -1.0);
    EXPECT_EQ(traceMaxInWindow(quiet.data(), 50, 0.0, 1.0, std::nan(""), 10.0), -1.0);
    EXPECT_EQ(traceMaxInWindow(quiet.data(), 0, 0.0, 1.0, 0.0, 0.0), -1.0);
    // 1e10 divided by 1e-300 overflows a double to infinity, so the center bin has no index and
    // the answer is -1.0.
    EXPECT_EQ(traceMaxInWindow(quiet.data(), 50, 0.0, 1e-300, 1e10, 1.0), -1.0);
}

TEST(IqWaveforms, StoredResourcesLoadWithTheirScale)
{
    for (const char* name : {":/qpsk.bin", ":/qam16.bin", ":/qam16_1ghz.bin"}) {
        QFile file(QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray raw = file.readAll();
        ASSERT_EQ(raw.size(), 8176) << name;

        std::vector<IqSample> iq;
        // With scale 2.0 a stored value v reads as v × 2 / 32768, which is the v / 16384 checked
        // below.
        ASSERT_TRUE(loadIqWaveform(QString::fromUtf8(name), iq, 2.0)) << name;
        ASSERT_EQ(iq.size(), 2044u) << name;
        // A stored value v reads back as v / 16384.
        const auto i0 = static_cast<int16_t>(uint8_t(raw[0]) | uint8_t(raw[1]) << 8);
        const auto q0 = static_cast<int16_t>(uint8_t(raw[2]) | uint8_t(raw[3]) << 8);
        // Both parts are compared with the raw bytes decoded low byte first, the way the loader
        // reads them.
        EXPECT_FLOAT_EQ(iq[0].real(), i0 / 16384.0f) << name;
        EXPECT_FLOAT_EQ(iq[0].imag(), q0 / 16384.0f) << name;
    }
}

TEST(IqWaveforms, UnreadableOrRaggedFilesLeaveTheVector)
{
    std::vector<IqSample> iq(3, IqSample(1.0f, 1.0f));
    // A file that cannot be opened returns false and leaves all three samples in place.
    EXPECT_FALSE(loadIqWaveform(QStringLiteral(":/missing.bin"), iq, 2.0));
    EXPECT_EQ(iq.size(), 3u);

    const QString path = TestEnvironment::current().root() + QStringLiteral("/ragged.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Ten bytes are not a whole number of 4-byte samples, so the load is refused.
    f.write(QByteArray(10, '\x01'));
    f.close();
    // iq[0] still holding (1, 1) shows that a refused load writes nothing into the vector.
    EXPECT_FALSE(loadIqWaveform(path, iq, 1.0));
    EXPECT_EQ(iq[0], IqSample(1.0f, 1.0f));

    // Little-endian signed values: 0x8000 is -1.0, 0x7fff just below +1.0.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("0080ff7f"));
    f.close();
    // A valid load replaces the vector: the three old samples give way to the single sample the
    // four bytes hold.
    ASSERT_TRUE(loadIqWaveform(path, iq, 1.0));
    ASSERT_EQ(iq.size(), 1u);
    EXPECT_FLOAT_EQ(iq[0].real(), -1.0f);
    EXPECT_FLOAT_EQ(iq[0].imag(), 32767.0f / 32768.0f);
}

TEST(AppDataFolder, CreatedOnFirstUseAndStable)
{
    const QString expected =
        TestEnvironment::current().home() + QStringLiteral("/AppData/Roaming/Veltrace/");
    // The folder is removed first so that the first call has to create it. The second call must
    // then give the same path.
    QDir(expected).removeRecursively();
    EXPECT_EQ(appDataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(appDataFolder(), expected);
}
