// The calibration records: stimulus points and equality, kit look-up, resizing, averaging of
// sweeps, the name tables and the defaults.
#include "../session/CaseName.h"

#include "vnacal/CalKit.h"
#include "vnacal/Calibration.h"
#include "vnacal/SweepData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace vnacal;

namespace {

using cd = std::complex<double>;

// One row of the stimulus table: the sweep settings to set, then the expected count, the first and
// last frequency, and stepSize().
struct PointsCase
{
    const char* what;
    double start;
    double stop;
    double span;
    int points;
    int size;
    double first;
    double last;
    double step;
};

// Lets gtest print a failing row by its label instead of its raw bytes.
void PrintTo(const PointsCase& c, std::ostream* os)
{
    *os << c.what;
}

class StimulusPoints : public ::testing::TestWithParam<PointsCase>
{
};

// The count comes from SweepPoints and the spacing from Span, while stepSize() divides StopFreq -
// StartFreq by SweepPoints - 1; for the defaults that is 39.96e9 / 200 = 199.8e6.
TEST_P(StimulusPoints, FrequenciesAndStep)
{
    const PointsCase& c = GetParam();
    Stimulus s;
    s.StartFreq = c.start;
    s.StopFreq = c.stop;
    s.Span = c.span;
    s.SweepPoints = c.points;
    const QVector<double> f = s.frequencies();
    ASSERT_EQ(f.size(), c.size);
    // With no points, first() and last() have nothing to return, so the ends are checked only for
    // a non-empty list.
    if (c.size > 0) {
        EXPECT_DOUBLE_EQ(f.first(), c.first);
        EXPECT_DOUBLE_EQ(f.last(), c.last);
    }
    // Spacing needs two points; in the "span and stop differ" row it is 1e9 / 2 = 0.5e9, although
    // stepSize() gives 2e9 / 2 = 1e9.
    if (c.size > 1) {
        EXPECT_DOUBLE_EQ(f[1] - f[0], s.Span / (c.points - 1));
    }
    // The rows pin stepSize() at the edges: one point gives 0, no points gives 1e9 / -1 = -1e9,
    // and -4 points gives 1e9 / -5 = -2e8, even though frequencies() is empty for both of the last
    // two.
    EXPECT_DOUBLE_EQ(s.stepSize(), c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Stimulus, StimulusPoints,
    ::testing::Values(PointsCase{"defaults", 40e6, 40e9, 39.96e9, 201, 201, 40e6, 40e9, 199.8e6},
                      PointsCase{"one point", 1e9, 2e9, 1e9, 1, 1, 1e9, 1e9, 0.0},
                      PointsCase{"no points", 1e9, 2e9, 1e9, 0, 0, 0, 0, -1e9},
                      PointsCase{"negative count", 1e9, 2e9, 1e9, -4, 0, 0, 0, -2e8},
                      // frequencies() follows Span, stepSize() follows StopFreq.
                      PointsCase{"span and stop differ", 1e9, 3e9, 1e9, 3, 3, 1e9, 2e9, 1e9}),
    caseName<PointsCase>);

TEST(Stimulus, EqualOnlyWhenEveryFieldIsEqual)
{
    // Each lambda moves exactly one field away from its default, so the index in a failure message
    // names the field that equality missed.
    const std::vector<std::function<void(Stimulus&)>> changes = {
        [](Stimulus& s) { s.SweepType = 1; },     [](Stimulus& s) { s.StartFreq += 1; },
        [](Stimulus& s) { s.StopFreq += 1; },     [](Stimulus& s) { s.CenterFreq += 1; },
        [](Stimulus& s) { s.Span += 1; },         [](Stimulus& s) { s.SweepPoints += 1; },
        [](Stimulus& s) { s.IFBW = 100; },        [](Stimulus& s) { s.PowerConfig = 3; },
        [](Stimulus& s) { s.ManualAtten = 1; },   [](Stimulus& s) { s.ManualPower = -10; },
        [](Stimulus& s) { s.AvgEnabled = true; }, [](Stimulus& s) { s.AvgCount = 4; }};
    EXPECT_TRUE(Stimulus() == Stimulus());
    for (size_t i = 0; i < changes.size(); ++i) {
        Stimulus changed;
        changes[i](changed);
        EXPECT_FALSE(changed == Stimulus()) << "field " << i;
        EXPECT_TRUE(changed != Stimulus()) << "field " << i;
    }
    Stimulus notANumber;
    notANumber.StartFreq = std::numeric_limits<double>::quiet_NaN();
    // A NaN start makes a stimulus unequal to itself, which shows the doubles are compared with ==
    // and not bitwise.
    EXPECT_FALSE(notANumber == notANumber);
}

TEST(CalKit, FindStandardTakesTheFirstWithTheIdOrGivesTheDefault)
{
    CalKit kit;
    CalStandard first;
    first.ID = 7;
    first.Description = QStringLiteral("first");
    // Both standards carry ID 7 and differ only in their description, so the description tells
    // which one the look-up returned.
    CalStandard second = first;
    second.Description = QStringLiteral("second");
    kit.standards = {first, second};

    bool found = false;
    EXPECT_EQ(kit.findStandard(7, &found).Description, QStringLiteral("first"));
    EXPECT_TRUE(found);

    // A miss sets found to false and returns a default standard by value, while standardWithId
    // gives a null pointer instead.
    const CalStandard missing = kit.findStandard(8, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(missing.ID, 0);
    EXPECT_EQ(missing.Type, CalStandard::Short);
    EXPECT_EQ(missing.Z0, 50.0);
    EXPECT_EQ(missing.FMax, 999e9);
    EXPECT_TRUE(missing.Description.isEmpty());
    EXPECT_EQ(kit.standardWithId(8), nullptr);
}

TEST(Records, ResizeKeepsValuesAtTheSameSizeAndZeroesOtherwise)
{
    SParams s;
    s.resize(3);
    s.S11[1] = cd(1, 2);
    s.S22[2] = cd(3, 4);
    s.resize(3);
    EXPECT_EQ(s.S11[1], cd(1, 2));
    EXPECT_EQ(s.S22[2], cd(3, 4));
    // A new size zero-fills all four traces rather than keeping the first points; a negative size
    // leaves them empty.
    s.resize(4);
    for (const Trace* trace : {&s.S11, &s.S21, &s.S12, &s.S22})
        EXPECT_EQ(*trace, Trace(4));
    s.resize(-2);
    EXPECT_TRUE(s.S11.isEmpty() && s.S21.isEmpty() && s.S12.isEmpty() && s.S22.isEmpty());

    SweepData sweep;
    sweep.resize(2);
    sweep.traces[15][1] = cd(5, 6);
    sweep.resize(2);
    EXPECT_EQ(sweep.traces[15][1], cd(5, 6));
    EXPECT_EQ(sweep.points(), 2);
    sweep.resize(3);
    for (const Trace& trace : sweep.traces)
        EXPECT_EQ(trace, Trace(3));
    sweep.resize(-1);
    EXPECT_EQ(sweep.points(), 0);
}

// Fills trace t at point i with (base + t, base - i), so every trace and point differs; for base
// 1, trace 2 point 1 holds (3, 0).
SweepData sweepOf(int points, double base)
{
    SweepData sweep;
    sweep.resize(points);
    for (int t = 0; t < SweepData::traceCount; ++t)
        for (int i = 0; i < points; ++i)
            sweep.traces[t][i] = cd(base + t, base - i);
    return sweep;
}

TEST(SweepData, AccumulateAndScaleAverageTheMeasuredTracesOnly)
{
    SweepData sum;
    // The sum starts as three zeroed points so that each accumulate adds into a sweep of the same
    // length.
    sum.resize(3);
    for (double base : {1.0, 2.0, 3.0, 6.0})
        sum.accumulate(sweepOf(3, base));
    // Bases 1, 2, 3 and 6 sum to 12, so after scaling by 1/4 trace t point i is (3 + t, 3 - i).
    sum.scale(1.0 / 4);
    const SweepData last = sweepOf(3, 6.0);
    for (int t = 0; t < SweepData::traceCount; ++t) {
        for (int i = 0; i < 3; ++i) {
            // Only traces 0 to 7 are summed; from trace 8 on, accumulate takes the incoming
            // sweep's values, so the last one (base 6) remains.
            const cd expected = t < 8 ? cd(3.0 + t, 3.0 - i) : last.traces[t][i];
            EXPECT_EQ(sum.traces[t][i], expected) << "trace " << t << " point " << i;
        }
    }
}

TEST(SweepData, AccumulateOfAnotherLengthStillCopiesTheCarriedTraces)
{
    SweepData mine = sweepOf(3, 1.0);
    const SweepData before = mine;
    const SweepData other = sweepOf(4, 9.0);
    // With lengths 3 and 4 the summed traces stay as they were, yet traces from 8 on still take
    // the other sweep's four points.
    mine.accumulate(other);
    for (int t = 0; t < SweepData::traceCount; ++t)
        EXPECT_EQ(mine.traces[t], t < 8 ? before.traces[t] : other.traces[t]) << "trace " << t;

    // Empty traces gain nothing, even from empty ones.
    SweepData empty;
    empty.accumulate(SweepData());
    EXPECT_EQ(empty.points(), 0);
}

TEST(SweepData, ToSParamsTakesTheMainTraces)
{
    const SweepData sweep = sweepOf(2, 1.0);
    // Traces 0 to 3 become S11, S21, S12 and S22, in that order.
    const SParams s = sweep.toSParams();
    EXPECT_EQ(s.S11, sweep.traces[0]);
    EXPECT_EQ(s.S21, sweep.traces[1]);
    EXPECT_EQ(s.S12, sweep.traces[2]);
    EXPECT_EQ(s.S22, sweep.traces[3]);
}

TEST(NameTables, ConnectorsAndStandardTypes)
{
    // Codes 0 to 7 and 100 have names; any other code, such as 8, 99 or -1, gives an empty string.
    const std::pair<int, const char*> connectors[] = {
        {0, "APC"},   {1, "N"},     {2, "SMA"},     {3, "3.5mm"}, {4, "2.92mm"}, {5, "2.4mm"},
        {6, "1.8mm"}, {7, "1.0mm"}, {100, "Other"}, {8, ""},      {-1, ""},      {99, ""}};
    for (const auto& [code, text] : connectors)
        EXPECT_EQ(connectorName(code), QLatin1String(text)) << code;

    const std::pair<int, const char*> types[] = {
        {0, "Short"}, {1, "Open"}, {2, "Load"}, {3, "Thru"}, {4, "Data"}, {5, ""}, {-1, ""}};
    for (const auto& [type, text] : types)
        EXPECT_EQ(calStandardTypeName(type), QLatin1String(text)) << type;
}

TEST(Records, Defaults)
{
    const CalKit kit;
    EXPECT_TRUE(kit.name.isEmpty());
    EXPECT_EQ(kit.Description, QStringLiteral("Enter description here"));
    // Connector 5 is the "2.4mm" entry of the name table.
    EXPECT_EQ(kit.Connector, 5);
    EXPECT_TRUE(kit.standards.isEmpty() && kit.Open.isEmpty() && kit.Short.isEmpty() &&
                kit.Load.isEmpty() && kit.Thru.isEmpty());

    const CalStandard standard;
    EXPECT_TRUE(standard.DataReflectOnly);
    EXPECT_EQ(standard.Gender, 0);

    // A default calibration is SOLT, with all three flags false, a default stimulus, a null date
    // and a temperature of 0.
    const Calibration c;
    EXPECT_FALSE(c.valid || c.correctionOn || c.interpolated);
    EXPECT_EQ(c.CalType, Calibration::Solt);
    EXPECT_TRUE(c.stimulus == Stimulus());
    EXPECT_TRUE(c.DateOfCal.isNull());
    EXPECT_EQ(c.Temp, 0.0);
}

} // namespace
