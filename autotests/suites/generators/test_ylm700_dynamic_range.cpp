// The YLM700's dynamic range run as the program runs it on the simulated bench: the equipment
// lines, the bands and their limits, the rule that judges the worse floor, the report, the
// runs a fault ends or fails, and Abort in the middle of the sweep.
#include "Wait.h"
#include "YlmCalibrationBench.h"

#include "SimBench.h"
#include "vt_os.h"

#include "instruments/dut/YLM700Device.h"
#include "session/ModelSession.h"
#include "suites/generators/TestDynamicRange_YLM700.h"

#include <QElapsedTimer>

#include <cmath>
#include <memory>

namespace {

using namespace ylmcal;
using vtsim::SimBench;

TEST_F(YlmCalibrationRuns, DynamicRangeMissesTheAnalyzerAndTheKitWhenNothingIsEntered)
{
    // The missing list names the DUT and the calibration kit, each ending in a newline; the cast
    // checks that the session built the YLM700's own dynamic range test.
    const BareSession bare(DeviceName::YLM700);
    CalTest* test = bare.test(kDynamicRange);
    ASSERT_NE(dynamic_cast<TestDynamicRange_YLM700*>(test), nullptr);
    EXPECT_EQ(bare.missing(kDynamicRange),
              QStringLiteral("Missing DUT\nMissing Calibration Kit\n"));
}

TEST_F(YlmCalibrationRuns, DynamicRangeOfAGoodUnitPassesInEveryBand)
{
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kDynamicRange);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    // The four limit counts below add to 76 + 897 + 220 + 408 = 1601, so every point carries
    // exactly one of the four limits.
    ASSERT_EQ(test->testPoints.size(), 1601);
    int onLimit[4] = {};
    const double limits[4] = {-110.0, -100.0, -90.0, -80.0};
    // Starts far above any margin so the first limit-minus-reading replaces it; the report's
    // fourth column must show the smallest to two decimals.
    double smallest = 1e9;
    for (const TestPoint& p : test->testPoints) {
        for (int k = 0; k < 4; ++k)
            onLimit[k] += p.max_val == limits[k] ? 1 : 0;
        // Below -115 dB, every reading keeps at least 5 dB under even the strictest -110 dB limit.
        EXPECT_LT(p.actual_val, -115.0) << p.frequency;
        smallest = std::min(smallest, p.max_val - p.actual_val);
    }
    EXPECT_EQ(onLimit[0], 76);
    EXPECT_EQ(onLimit[1], 897);
    EXPECT_EQ(onLimit[2], 220);
    EXPECT_EQ(onLimit[3], 408);
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][3], QString::asprintf("%.2f", smallest));
    EXPECT_EQ(rows[0][4], QStringLiteral("Pass"));
    EXPECT_EQ(imageCount(test), 1);
    // It stores the record, in which it writes nothing.
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), 260000);
    // Every byte from 480 on is zero, so this test puts no data block of its own into the record.
    EXPECT_EQ(file.mid(480), QByteArray(260000 - 480, '\0'));
}

TEST_F(YlmCalibrationRuns, DynamicRangeJudgesTheWorseFloorAgainstItsBandsLimit)
{
    const QVector<double> limits{-110.0, -100.0, -90.0, -80.0};
    struct BandCase
    {
        double hz;
        double limit;
    };
    // 1.99 GHz gets -110 but 2 GHz gets -100, so a band's lower edge belongs to it; 9 GHz falls
    // back to -80 before 10.1 GHz returns to -100.
    for (const BandCase& c : {BandCase{50e6, -80.0}, BandCase{100e6, -110.0},
                              BandCase{1.99e9, -110.0}, BandCase{2e9, -100.0},
                              BandCase{9e9, -80.0}, BandCase{10.1e9, -100.0},
                              BandCase{20e9, -100.0}, BandCase{30e9, -90.0},
                              BandCase{32e9, -80.0}, BandCase{35e9, -80.0}})
        EXPECT_EQ(TestDynamicRange_YLM700::limitAt(c.hz, limits), c.limit) << c.hz;
    EXPECT_TRUE(std::isnan(TestDynamicRange_YLM700::limitAt(1e9, {})));

    struct RuleCase
    {
        double s21;
        double s12;
        double limit;
        bool passes;
    };
    // A point passes only when the limit is at or above floorValue. -100/-90 and -120/-90 fail on
    // the -90 reading against -95, and -95 against -95 passes. A NaN S21 fails even beside a -120
    // S12.
    for (const RuleCase& c : {RuleCase{-100.0, -90.0, -95.0, false},
                              RuleCase{-120.0, -90.0, -95.0, false},
                              RuleCase{-120.0, -110.0, -95.0, true},
                              RuleCase{-95.0, -120.0, -95.0, true},
                              RuleCase{NAN, -120.0, -95.0, false}}) {
        const double v = TestDynamicRange_YLM700::floorValue(c.s21, c.s12);
        EXPECT_EQ(c.limit >= v, c.passes) << c.s21 << " " << c.s12;
    }
}

TEST_F(YlmCalibrationRuns, AnIsolationLeakFailsExactlyItsBand)
{
    // The 220 failures expected here equal the count the good run puts on the -90 dB limit, the
    // band that holds 30 GHz.
    SimBench::instance().setFault(bandFault("isolationLeak", -60.0, 26.5e9, 32e9));
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kDynamicRange);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1601);
    for (const TestPoint& p : test->testPoints) {
        const bool inLeak = p.frequency >= 26.5e9 && p.frequency < 32e9;
        EXPECT_EQ(p.pass, !inLeak) << p.frequency;
    }
    EXPECT_EQ(SuiteRun::failedPoints(test), 220);
    EXPECT_EQ(run.reportRows(test).at(0).at(4), QStringLiteral("Fail"));
}

TEST_F(YlmCalibrationRuns, AbortInTheSweepEndsAtOnceAndKeepsPointsAndFile)
{
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kDynamicRange);
    // A complete first run supplies the points and file that the aborted run must leave untouched.
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> points = test->testPoints;
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(points.size(), 1601);

    // At full time scale the sweep takes real time, so a half-second wait lands inside it.
    vtos::setTimeScale(1.0);
    // Clears the first run's commands, whose ylmGetSweep would otherwise start the timer before
    // the new sweep.
    SimBench::instance().clearCommands();
    QElapsedTimer sweeping;
    auto halfASecondIntoTheSweep = [&] {
        // Until the sweep command is seen, it only scans and returns false, even on the poll that
        // starts the timer; after that it fires once 500 ms have passed.
        if (!sweeping.isValid()) {
            for (const std::string& c : SimBench::instance().commands(kUnit)) {
                if (c == "ylmGetSweep()")
                    sweeping.start();
            }
            return false;
        }
        return sweeping.elapsed() >= 500;
    };
    double abortedWithinMs = 0.0;
    ASSERT_TRUE(run.abortWhen(test, halfASecondIntoTheSweep, &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, 1000.0);
    EXPECT_EQ(test->testPoints.size(), points.size());
    EXPECT_EQ(test->testPoints.first().actual_val, points.first().actual_val);
    EXPECT_EQ(run.resultsFile(), file);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("Test aborted"));

    // Closing the page in the middle of the sweep ends it as soon.
    SimBench::instance().clearCommands();
    // Invalidating lets the lambda watch for the second sweep's command.
    sweeping.invalidate();
    test->startTest();
    ASSERT_TRUE(waitUntil([&] {
        // Called only to start the timer once the sweep begins; its return value is ignored.
        halfASecondIntoTheSweep();
        return sweeping.isValid();
    }, 5000));
    QElapsedTimer closing;
    closing.start();
    // stopThreads must return within a second and leave the test stopped, with the earlier points
    // and file unchanged.
    test->stopThreads();
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_FALSE(test->isRunning());
    EXPECT_EQ(test->testPoints.size(), points.size());
    EXPECT_EQ(run.resultsFile(), file);
}

using DynamicRangeEarlyEnds = YlmCalibrationCases<EarlyEndCase>;

TEST_P(DynamicRangeEarlyEnds, EndWithTheirLineNoPointsAndNoFile)
{
    const EarlyEndCase& c = GetParam();
    expectEarlyEnd(kDynamicRange, c.fault, c.value, c.line);
}

// Exactly 35.0 degrees still ends the run, so the bound is strictly above 35. An offline unit
// prints its temperature as nan, and a -5 status from ylmGetSweep ends with that status's text.
INSTANTIATE_TEST_SUITE_P(
    Faults, DynamicRangeEarlyEnds,
    ::testing::Values(
        EarlyEndCase{"Cold", "temperature", 35.0, temperatureLine()},
        EarlyEndCase{"NoImage", "factoryCalMissing", 0.0,
                     QStringLiteral("Error reading factory calibration.")},
        EarlyEndCase{"Corrupt", "factoryCalCorrupt", 0.0,
                     QStringLiteral("Invalid factory calibration data, checksum failed.")},
        EarlyEndCase{"SweepRefused", "status:ylmGetSweep", -5.0, YLM700Device::statusText(-5)},
        // Its temperature cannot be read: no number is above 35 degrees.
        EarlyEndCase{"Offline", "offline", 0.0,
                     QStringLiteral("Instrument not at correct temperature.\nCurrent temp nan C, "
                                    "(Must be over 35.0 C).")}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(YlmCalibrationRuns, DynamicRangeIsMeasuredJustAbove35Degrees)
{
    // 35.01 degrees is just past the strict bound that stops 35.0.
    SimBench::instance().setFault("temperature", kUnit, 35.01);
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kDynamicRange);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(test->testPoints.size(), 1601);
}

} // namespace
