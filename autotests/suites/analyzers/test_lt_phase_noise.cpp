// The LT phase-noise test run as the program runs it: the offsets, lines and report on the
// default bench against the unit's LO profile, a worse LO failing every point, no carrier,
// offsets without data, production limits, aborts, and the median of a trace on its own.
#include "AbortedAtLine.h"
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/LtPhaseNoiseTest.h"
#include "suites/analyzers/TestPhaseNoise_LT12A.h"
#include "suites/analyzers/TestPhaseNoise_LT390B.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cmath>

namespace {

using vtsim::SimBench;

// The default bench's LT LO profile at 1 GHz (dBc/Hz by offset).
double ltLoProfile(double offsetHz)
{
    // A lookup by exact equality, so only the five listed offsets have a value; the test's offsets
    // (100 × 10^i) are computed by repeated multiplication and land on these values exactly.
    const std::pair<double, double> profile[] = {
        {100, -95}, {1e3, -100}, {1e4, -106}, {1e5, -108}, {1e6, -130}};
    for (const auto& [offset, dbc] : profile) {
        if (offset == offsetHz)
            return dbc;
    }
    // Any offset not in the table gives NaN, and EXPECT_NEAR against NaN always fails, so a point
    // at an unexpected offset shows up as a failure.
    return NAN;
}

// One parameter set per test class: `unit` is the bench id that faults target, `points` is the
// number of offsets (5 for LT390, 4 for LT12), and `carrierHz` is the carrier the 1 GHz profile is
// scaled to.
struct LtPhaseNoiseCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* unit;
    int points;
    double carrierHz;
    const char* testedAt;
};

// Each test gets its own limits folder and scripted operator.
class LtPhaseNoise : public SuiteBenchTest, public ::testing::WithParamInterface<LtPhaseNoiseCase>
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// The profile is scaled by 20·log10(carrier / 1 GHz), with 2 dB of slack. For example, 10.001 GHz
// adds about 20.0 dB (−95 at 100 Hz becomes about −75), and 3.303 GHz adds about 10.4 dB (−95
// becomes about −84.6).
TEST_P(LtPhaseNoise, PassesNearTheLoProfileOnTheDefaultBench)
{
    const LtPhaseNoiseCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(dynamic_cast<LtPhaseNoiseTest*>(test), nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Phase Noise"));
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), c.points);
    const QStringList lines = run.output(test);
    ASSERT_EQ(lines.size(), c.points);
    // The pane writes the 100 Hz offset in kHz with two decimals, while the report row below
    // writes it as "100.00 Hz".
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("0.10 kHz: ")));
    double offset = 100.0;
    // Offsets run 100 Hz, 1 kHz, 10 kHz, 100 kHz and, for five points only, 1 MHz. Line i of the
    // pane belongs to point i.
    for (int i = 0; i < c.points; ++i, offset *= 10.0) {
        const TestPoint& p = test->testPoints[i];
        EXPECT_DOUBLE_EQ(p.frequency, offset);
        EXPECT_TRUE(p.uses_max);
        EXPECT_LT(p.actual_val, p.max_val);
        EXPECT_NEAR(p.actual_val, ltLoProfile(offset) + 20.0 * std::log10(c.carrierHz / 1e9), 2.0)
            << offset;
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" - Pass")));
    }
    EXPECT_TRUE(run.reportText(test).startsWith(QLatin1String(c.testedAt)))
        << run.reportText(test).toStdString();
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), c.points);
    EXPECT_EQ(rows.first().first(), QStringLiteral("100.00 Hz"));
    // The last report row follows the point count: 1 MHz for the five-offset classes and 100 kHz
    // for the four-offset ones.
    EXPECT_EQ(rows.last().first(),
              c.points == 5 ? QStringLiteral("1.00 MHz") : QStringLiteral("100.00 kHz"));
}

TEST_P(LtPhaseNoise, WorseLoFailsEveryPoint)
{
    const LtPhaseNoiseCase& c = GetParam();
    SuiteRun run(c.kind);
    // A phase-noise fault of 20 on the unit must fail every point, both in the failed-point count
    // and in the pane's " - Fail" lines.
    SimBench::instance().setFault("phaseNoise", c.unit, 20.0);
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), c.points);
    EXPECT_EQ(SuiteRun::failedPoints(test), c.points);
    EXPECT_EQ(run.output(test).filter(QStringLiteral(" - Fail")).size(), c.points);
}

TEST_P(LtPhaseNoise, NoCarrierNoPoints)
{
    const LtPhaseNoiseCase& c = GetParam();
    SuiteRun run(c.kind);
    // With the "lt" input disconnected, the run still returns true but leaves one line, no points,
    // no pass and an empty report table.
    SimBench::instance().setFault("disconnected", "lt");
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(run.output(test), QStringList{QStringLiteral("No RF input detected")});
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(run.reportRows(test).size(), 0);
}

// From the third offset on no sweep starts: those points fail with "No sweep data".
TEST_P(LtPhaseNoise, OffsetsWithoutDataFail)
{
    const LtPhaseNoiseCase& c = GetParam();
    SuiteRun run(c.kind);
    // The initiate call returns status −1 once the given number of calls has gone through.
    vtsim::Fault refuse;
    refuse.name = "status";
    refuse.function = "ltInitiate";
    refuse.target = c.unit;
    refuse.value = -1;
    // The run's probe, the carrier search and two offsets start; nothing after them.
    refuse.afterCalls = 4;
    SimBench::instance().setFault(refuse);
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    const QStringList lines = run.output(test);
    // Offsets without data still produce one line each, so the line count stays equal to the
    // offset count.
    ASSERT_EQ(lines.size(), c.points);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - Pass")));
    EXPECT_EQ(lines[2], QStringLiteral("No sweep data"));
    EXPECT_EQ(lines.last(), QStringLiteral("No sweep data"));
    // Only the first two offsets pass, so 3 points fail on the LT390 classes and 2 on the LT12
    // classes.
    EXPECT_EQ(SuiteRun::failedPoints(test), c.points - 2);
}

// The A and B class of a family share their carrier, point count and report note; they differ only
// in unit id and class name.
INSTANTIATE_TEST_SUITE_P(
    Classes, LtPhaseNoise,
    ::testing::Values(LtPhaseNoiseCase{"LT390A", DeviceName::LT390A, "TestPhaseNoise_LT390A",
                                       "LT:39017", 5, 10.001e9, "\nTested at 10 GHz\n"},
                      LtPhaseNoiseCase{"LT390B", DeviceName::LT390B, "TestPhaseNoise_LT390B",
                                       "LT:39128", 5, 10.001e9, "\nTested at 10 GHz\n"},
                      LtPhaseNoiseCase{"LT12A", DeviceName::LT12A, "TestPhaseNoise_LT12A",
                                       "LT:12045", 4, 3.303e9, "\nTested at 3 GHz\n"},
                      LtPhaseNoiseCase{"LT12B", DeviceName::LT12B, "TestPhaseNoise_LT12B",
                                       "LT:12156", 4, 3.303e9, "\nTested at 3 GHz\n"}),
    caseName<LtPhaseNoiseCase>);

class LtPhaseNoiseLimits : public SuiteBenchTest
{
protected:
    // A run with the first AbortedAtLine (argument 2) unarmed produces the points to keep. The
    // armed second run is then aborted once two lines have been written, and it must stop within 1
    // s, before completion, leaving the earlier points untouched.
    template <class T> void expectAbortKeepsPoints(DeviceName kind)
    {
        SuiteRun run(kind);
        Preferences prefs;
        AbortedAtLine<T> test(&run.session().bench, &prefs, 2);
        test.setupDutPort = QStringLiteral("@LT"); // as the session cables its own
        ASSERT_TRUE(run.run(&test));
        const QVector<TestPoint> before = test.testPoints;
        ASSERT_FALSE(before.isEmpty());
        bool finished = false;
        // The flag records whether the aborted run still signalled completion.
        QObject::connect(&test, &CalTest::testJustFinished, [&finished] { finished = true; });
        const int lines = run.output(&test).size();
        test.armed = true;
        // Real device waits are turned on only for the aborted run, so the abort lands mid-run;
        // the scale is set back to 0 so the remaining tests run without waits.
        vtos::setTimeScale(1.0);
        double withinMs = 0.0;
        EXPECT_TRUE(run.abortWhen(
            &test, [&test] { return test.lines >= 2; }, &withinMs));
        vtos::setTimeScale(0.0);
        EXPECT_LT(withinMs, 1000.0);
        EXPECT_FALSE(finished);
        // The run wrote no line after the one the abort came with.
        QStringList second = run.output(&test).mid(lines);
        second.removeAll(QStringLiteral("Test aborted"));
        EXPECT_EQ(second.size(), 2);
        // The aborted run must neither add nor replace points: the count and the last reading
        // equal the first run's.
        ASSERT_EQ(test.testPoints.size(), before.size());
        EXPECT_EQ(test.testPoints.last().actual_val, before.last().actual_val);
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// An abort is looked at before each offset, in the A classes as in the B classes.
TEST_F(LtPhaseNoiseLimits, AbortBeforeAnOffsetKeepsThePreviousPoints)
{
    // One A class and one B class, each from a different family.
    expectAbortKeepsPoints<TestPhaseNoise_LT12A>(DeviceName::LT12A);
    expectAbortKeepsPoints<TestPhaseNoise_LT390B>(DeviceName::LT390B);
}

TEST_F(LtPhaseNoiseLimits, MissingDutAndGenerator)
{
    for (const auto& [kind, className] :
         {std::pair<DeviceName, const char*>{DeviceName::LT390A, "TestPhaseNoise_LT390A"},
          {DeviceName::LT390B, "TestPhaseNoise_LT390B"},
          {DeviceName::LT12A, "TestPhaseNoise_LT12A"},
          {DeviceName::LT12B, "TestPhaseNoise_LT12B"}}) {
        // A session with nothing cabled names both missing instruments, in this order, each
        // followed by a newline.
        EXPECT_EQ(BareSession(kind).missing(className),
                  QStringLiteral("Missing DUT\nMissing Signal Generator\n"));
    }
}

// Production: the B classes' file limits 1 dB lower; the A classes judge against their own.
TEST_F(LtPhaseNoiseLimits, ProductionLimits)
{
    {
        // The second argument turns on production mode. The B class's file limits come out 1 dB
        // lower here, and the last point is judged against the last of them.
        SuiteRun run(DeviceName::LT390B, true);
        CalTest* test = run.test("TestPhaseNoise_LT390B");
        EXPECT_EQ(test->limits, (QVector<double>{-68.0, -76.0, -83.0, -83.0, -106.0}));
        ASSERT_TRUE(run.run(test));
        EXPECT_EQ(test->testPoints.last().max_val, -106.0);
    }
    {
        SuiteRun run(DeviceName::LT12A, true);
        CalTest* test = run.test("TestPhaseNoise_LT12A");
        // The A class keeps its own limits even in production mode.
        EXPECT_EQ(test->limits, (QVector<double>{-70.0, -78.0, -81.0, -90.0}));
        ASSERT_TRUE(run.run(test));
        EXPECT_EQ(test->testPoints.last().max_val, -90.0);
    }
}

TEST(LtPhaseNoiseMedian, UpperMiddleOfTheSortedLevels)
{
    // An odd count takes the middle value. An even count such as {−4, −3, −2, −1} takes index 2 of
    // the sorted list, which is −2, not the mean −2.5. An empty trace gives NaN.
    EXPECT_DOUBLE_EQ(LtPhaseNoiseTest::medianLevel({-3, -1, -2}), -2.0);
    EXPECT_DOUBLE_EQ(LtPhaseNoiseTest::medianLevel({-4, -1, -3, -2}), -2.0);
    EXPECT_TRUE(std::isnan(LtPhaseNoiseTest::medianLevel({})));
}

} // namespace
