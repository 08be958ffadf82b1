// The XKD37A session's THD and pulse ratio tests on the simulated bench, from I/Q the KR80C
// captures: a good unit, the unit's distortion and pulse-leakage faults, no output, and aborts
// between captures and between frequencies, which leave the analyzer stopped.
#include "CaseName.h"
#include "Xkd37Bench.h"

#include "vt_os.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"

#include <QElapsedTimer>

#include <cmath>

namespace {

using namespace xkd37;

using Xkd37Distortion = Xkd37Suite;

// Bench name of the analyzer, used both to read its command log and to set its faults.
constexpr const char* kAnalyzerUnit = "KR:80231";

int analyzerAborts()
{
    int n = 0;
    // rfind(..., 0) == 0 is a prefix test, so any command starting with "krAbort" counts.
    for (const std::string& c : vtsim::SimBench::instance().commands(kAnalyzerUnit))
        n += c.rfind("krAbort", 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(Xkd37Distortion, ThdOfAGoodUnitReadsItsModulatingToneHarmonic)
{
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestTHD_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 2);
    const TestPoint& am = test->testPoints.at(0);
    const TestPoint& fm = test->testPoints.at(1);
    // AM reads about 1 % against a 3 % maximum, and FM about 0.3 % against 1 %. Both points are
    // maximum-only, so the report shows "<" limits.
    EXPECT_NEAR(am.actual_val, 1.0, 0.1);
    EXPECT_NEAR(fm.actual_val, 0.3, 0.1);
    EXPECT_DOUBLE_EQ(am.frequency, 434e6);
    EXPECT_DOUBLE_EQ(am.max_val, 3.0);
    EXPECT_DOUBLE_EQ(fm.max_val, 1.0);
    EXPECT_TRUE(am.uses_max);
    EXPECT_FALSE(am.uses_min);
    const QStringList lines = run.output(test);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QString::asprintf("AM - max: 3.00%% val: %.2f%% PASS", am.actual_val));
    EXPECT_EQ(lines.at(1), QString::asprintf("FM - max: 1.00%% val: %.2f%% PASS", fm.actual_val));
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(0), QStringLiteral("AM"));
    EXPECT_EQ(rows.at(0).at(2), QStringLiteral("<3.00"));
    EXPECT_EQ(rows.at(1).at(0), QStringLiteral("FM"));
    EXPECT_EQ(rows.at(1).at(2), QStringLiteral("<1.00"));
    // At least one abort is sent, which leaves the analyzer stopped after the THD captures.
    EXPECT_GE(analyzerAborts(), 1);
}

TEST_F(Xkd37Distortion, AmDistortionFaultFailsAmAlone)
{
    // A 4 % AM distortion exceeds the 3 % maximum, so only the AM point and its report row fail,
    // while FM still passes.
    unitFault("amDistortion", 4.0);
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestTHD_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 2);
    EXPECT_NEAR(test->testPoints.at(0).actual_val, 4.0, 0.2);
    EXPECT_FALSE(test->testPoints.at(0).pass);
    EXPECT_TRUE(test->testPoints.at(1).pass);
    EXPECT_EQ(run.reportRows(test).at(0).at(3), QStringLiteral("Fail"));
}

TEST_F(Xkd37Distortion, ThdWithoutOutputFindsNoToneAndFailsBothPoints)
{
    SuiteRun run(DeviceName::XKD37A);
    // Set after the SuiteRun is built. Both THD points are still recorded, each failing, whereas
    // the pulse test without output below records none.
    unitFault("offline", kBusy);
    CalTest* test = run.test("TestTHD_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 2);
    for (const TestPoint& p : test->testPoints)
        EXPECT_FALSE(p.pass) << p.actual_val;
}

TEST_F(Xkd37Distortion, PulseRatioOfAGoodUnitIsEightyDecibelsEverywhere)
{
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestPulseRatio_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 9);
    // The nine test frequencies in MHz; a good unit reads about 80 dB at each against a 40 dB
    // minimum.
    const double mhz[] = {101, 249, 433, 678, 913, 1227, 1821, 2191, 2485};
    for (int i = 0; i < 9; ++i) {
        const TestPoint& p = test->testPoints.at(i);
        EXPECT_DOUBLE_EQ(p.frequency, mhz[i] * 1e6);
        EXPECT_NEAR(p.actual_val, 80.0, 3.0) << mhz[i];
        EXPECT_DOUBLE_EQ(p.min_val, 40.0);
        EXPECT_TRUE(p.uses_min);
        EXPECT_FALSE(p.uses_max);
    }
    EXPECT_TRUE(run.output(test).first().startsWith(QStringLiteral("101.00 MHz - ")))
        << run.output(test).join('\n').toStdString();
    EXPECT_TRUE(run.reportText(test).startsWith(QStringLiteral("\nMinimum 40.00 dB\n")));
    EXPECT_EQ(run.reportRows(test).size(), 9);
    EXPECT_EQ(run.reportRows(test).first().first(), QStringLiteral("101.00"));
    // Exactly one abort is sent for the whole nine-frequency sweep.
    EXPECT_EQ(analyzerAborts(), 1);
}

TEST_F(Xkd37Distortion, PulseLeakageInABandFailsItsFrequencies)
{
    // A 30 dB ratio between 0.9 and 1.3 GHz covers only 913 and 1227 MHz of the nine, and 30 dB is
    // below the 40 dB minimum, so exactly two points fail.
    unitFault("pulseLeakage", 30.0, 0.9e9, 1.3e9);
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestPulseRatio_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 9);
    for (const TestPoint& p : test->testPoints) {
        const bool leaks = p.frequency == 913e6 || p.frequency == 1227e6;
        EXPECT_EQ(p.pass, !leaks) << p.frequency / 1e6 << " MHz: " << p.actual_val;
        if (leaks) {
            EXPECT_NEAR(p.actual_val, 30.0, 3.0);
        }
    }
    EXPECT_EQ(SuiteRun::failedPoints(test), 2);
}

TEST_F(Xkd37Distortion, PulseWithoutOutputSeesNoEdgeAndStopsTheAnalyzer)
{
    SuiteRun run(DeviceName::XKD37A);
    unitFault("offline", kBusy);
    CalTest* test = run.test("TestPulseRatio_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    // Without output no edge is found, so there are no points and one output line, and the
    // analyzer is still stopped once.
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_EQ(run.output(test), QStringList{QStringLiteral("No RF input detected")});
    EXPECT_EQ(analyzerAborts(), 1);
}

TEST_F(Xkd37Distortion, AFailedCaptureShowsNoEdge)
{
    SuiteRun run(DeviceName::XKD37A);
    // A status of -5 from the IQ capture ends the same way as missing output.
    vtsim::SimBench::instance().setFault("status:krGetIQ", kAnalyzerUnit, -5.0);
    CalTest* test = run.test("TestPulseRatio_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("No RF input detected")));
}

struct AbortCase
{
    const char* what;
    const char* className;
    // The run is past this many output lines when Abort is pressed (THD: none, in its waits).
    int linesBefore;
    // Milliseconds to wait, once linesBefore extra lines have appeared, before Abort is pressed.
    int abortAfterMs;
};

class Xkd37Abort : public Xkd37Suite, public ::testing::WithParamInterface<AbortCase>
{
};

// The pulse run aborts as soon as two lines beyond the first run's are printed, and the THD run
// aborts 300 ms after the second run begins.
const AbortCase kAborts[] = {
    {"between pulse frequencies", "TestPulseRatio_XKD37A", 2, 0},
    {"between THD captures", "TestTHD_XKD37A", 0, 300},
};

TEST_P(Xkd37Abort, EndsWithinASecondKeepingThePointsAndStopsTheAnalyzer)
{
    const AbortCase& c = GetParam();
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test(c.className);
    // A complete first run gives the point count and line count that the aborted run is measured
    // against.
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> before = test->testPoints;
    ASSERT_FALSE(before.isEmpty());
    const int linesBefore = run.output(test).size();
    // Clearing the log means analyzerAborts counts only the aborted run's commands.
    vtsim::SimBench::instance().clearCommands();

    // The elapsed-time checks below are made with the time scale set to 1.0.
    vtos::setTimeScale(1.0);
    QElapsedTimer started;
    double abortedWithinMs = 0.0;
    bool timing = false;
    EXPECT_TRUE(run.abortWhen(
        test,
        [&] {
            // run.output still holds the first run's lines, so the predicate waits for
            // c.linesBefore lines beyond that count.
            if (run.output(test).size() < linesBefore + c.linesBefore)
                return false;
            // The timer starts on the first poll where enough lines exist, so with 0 ms the abort
            // fires on that same poll.
            if (!timing) {
                started.start();
                timing = true;
            }
            return started.elapsed() >= c.abortAfterMs;
        },
        &abortedWithinMs));
    // abortWhen reports how long the run took to end after Abort, which must be under one second.
    EXPECT_LT(abortedWithinMs, 1000.0);
    // After the abort, the point count equals that of the complete run.
    EXPECT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(analyzerAborts(), 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, Xkd37Abort, ::testing::ValuesIn(kAborts), caseName<AbortCase>);

} // namespace
