// The XKD37A session's timebase and amplitude tests run as the program runs them, on the
// simulated bench with the KR80C serving as analyzer: the equipment each needs, the production
// limits, the verdicts of a good unit and of faulty ones, the reports and an abort.
#include "CaseName.h"
#include "Xkd37Bench.h"

#include "vt_os.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"

#include <QElapsedTimer>

#include <cmath>

namespace {

using namespace xkd37;

using Xkd37Levels = Xkd37Suite;

struct EquipmentCase
{
    const char* what;
    const char* className;
    // The expected missing-equipment text is compared whole, so the order of its lines and the
    // newline after the last one both matter.
    const char* missing;
    // Only the first of the test's limits is compared with this value, using EXPECT_DOUBLE_EQ, so
    // it must match exactly.
    double productionLimit;
};

// Five rows, and each row runs both parameterised tests below. The timebase, THD and pulse rows
// expect the analyzer as the missing instrument. The amplitude and modulation rows expect the
// power meter and its sensor. Every row also expects the unit itself to be missing.
const EquipmentCase kEquipment[] = {
    {"timebase", "TestTimebase_XKD37A", "Missing DUT\nMissing KR80C Spectrum Analyzer\n", 2.5},
    {"amplitude", "TestAmplitude_XKD37A",
     "Missing DUT\nMissing Power Meter\nMissing Power Sensor\n", 1.7},
    {"modulation", "TestModRelAmplitude_XKD37A",
     "Missing DUT\nMissing Power Meter\nMissing Power Sensor\n", 0.85},
    {"THD", "TestTHD_XKD37A", "Missing DUT\nMissing KR80C Spectrum Analyzer\n", 2.55},
    {"pulse", "TestPulseRatio_XKD37A", "Missing DUT\nMissing KR80C Spectrum Analyzer\n", 41.0},
};

class Xkd37Equipment : public Xkd37Suite, public ::testing::WithParamInterface<EquipmentCase>
{
};

TEST_P(Xkd37Equipment, NothingEnteredMissesTheUnitAndTheTestsOwnEquipment)
{
    const EquipmentCase& c = GetParam();
    const BareSession bare(DeviceName::XKD37A);
    CalTest* test = bare.test(c.className);
    // This assertion stops the case before missing() is called, so a class the session does not
    // know fails here instead of in a text comparison.
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(bare.missing(c.className), QString::fromLatin1(c.missing));
}

TEST_P(Xkd37Equipment, ProductionDerivesTheLimitByTheClassRule)
{
    const EquipmentCase& c = GetParam();
    // The true argument builds the production run whose derived limit is checked here.
    SuiteRun run(DeviceName::XKD37A, true);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    // first() on an empty QVector is not allowed, so an empty limit list must stop the case here.
    ASSERT_FALSE(test->limits.isEmpty());
    EXPECT_DOUBLE_EQ(test->limits.first(), c.productionLimit);
    // The production bench is expected to hold everything the class needs. On failure, the missing
    // text is printed.
    EXPECT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Classes, Xkd37Equipment, ::testing::ValuesIn(kEquipment),
                         caseName<EquipmentCase>);

// A good unit gives one point at 757 MHz with ±5 limits. Its reading is within 0.05 of zero, and
// the last output line prints the reading with two decimals followed by the verdict.
TEST_F(Xkd37Levels, TimebaseOfAGoodUnitPassesOnTheServingAnalyzer)
{
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestTimebase_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    const TestPoint& p = test->testPoints.first();
    EXPECT_DOUBLE_EQ(p.frequency, 757e6);
    EXPECT_DOUBLE_EQ(p.min_val, -5.0);
    EXPECT_DOUBLE_EQ(p.max_val, 5.0);
    EXPECT_LT(std::fabs(p.actual_val), 0.05);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("0.00 ppm Pass"));
    ASSERT_EQ(run.reportRows(test).size(), 1);
    EXPECT_EQ(run.reportRows(test).first().last(), QStringLiteral("Pass"));
}

TEST_F(Xkd37Levels, TimebaseOffBySixPpmFails)
{
    // The fault is set before the run is built. A 6 ppm error lies beyond the +5 limit, so the
    // line reads "6.00 ppm Fail".
    unitFault("timebaseError", 6.0);
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestTimebase_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_NEAR(test->testPoints.first().actual_val, 6.0, 0.05);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("6.00 ppm Fail"));
}

TEST_F(Xkd37Levels, TimebaseOfAnOfflineUnitSeesNoInputAndFailsWithoutPoints)
{
    SuiteRun run(DeviceName::XKD37A);
    // Here the fault is set after the run is built and before it is played.
    unitFault("offline", kBusy);
    CalTest* test = run.test("TestTimebase_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    const QStringList lines = run.output(test);
    // This guard keeps lines.at(size - 3) in range. The last three lines are the no-input notice,
    // the measured amplitude (whose value is not pinned) and the expected -20.00 dBm.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(lines.size() - 3), QStringLiteral("No RF input detected"));
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("Amplitude measured ")));
    EXPECT_EQ(lines.last(), QStringLiteral("Amplitude expected -20.00 dBm"));
}

TEST_F(Xkd37Levels, TheGeneratorReachesTheAnalyzerOnlyThroughItsSetUp)
{
    SuiteRun run(DeviceName::XKD37A);
    auto& bench = vtsim::SimBench::instance();
    // With the power meter set-up in place, a CW output at 757 MHz and -10 dBm puts no tone on the
    // "kr" port.
    ASSERT_TRUE(bench.useSetup("xkd_power_meter", {{"dut", "@XKD37"}}));
    run.session().bench.xkd37Device.outputCw(757e6, -10.0);
    EXPECT_TRUE(bench.tonesAt("kr").empty());
    // outputCw is not called again after the set-up changes. The tone appears on "kr" anyway, at
    // -10.3 dBm, which is 0.3 dB below the set level.
    ASSERT_TRUE(bench.useSetup("xkd_kr", {{"dut", "@XKD37"}}));
    const std::vector<vtsim::Tone> tones = bench.tonesAt("kr");
    ASSERT_FALSE(tones.empty());
    EXPECT_NEAR(tones.front().levelDbm, -10.3, 1e-9);
    EXPECT_EQ(bench.unitPort("KR:80231"), std::optional<std::string>("kr"));
}

TEST_F(Xkd37Levels, AmplitudeOfAGoodUnitPassesEveryLevelAndFrequency)
{
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestAmplitude_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    // There are 150 points: 6 levels times 25 frequencies, from 100 to 2500 MHz. Index 24 is the
    // last frequency of -40 dBm (max -38, so ±2 dB). Index 25 starts the next level. Index 149 has
    // min 8, so it belongs to the +10 dBm level.
    ASSERT_EQ(test->testPoints.size(), 150);
    // Level-major: every frequency of -40 dBm first.
    EXPECT_DOUBLE_EQ(test->testPoints.at(0).frequency, 100e6);
    EXPECT_DOUBLE_EQ(test->testPoints.at(24).frequency, 2500e6);
    EXPECT_DOUBLE_EQ(test->testPoints.at(24).max_val, -38.0);
    EXPECT_DOUBLE_EQ(test->testPoints.at(25).frequency, 100e6);
    EXPECT_DOUBLE_EQ(test->testPoints.at(149).min_val, 8.0);
    // On level but for the meter's noise (0.02 dB).
    for (const TestPoint& p : test->testPoints)
        EXPECT_LE(std::fabs(p.actual_val - (p.min_val + p.max_val) / 2.0), 0.1) << p.frequency;
    const QVector<QStringList> rows = run.reportRows(test);
    // The report has one row per frequency. The cells of each row hold the six levels.
    ASSERT_EQ(rows.size(), 25);
    EXPECT_EQ(rows.first().first(), QStringLiteral("100"));
    EXPECT_EQ(rows.last().first(), QStringLiteral("2500"));
    // With no starred cell, the report carries no "Indicates" footnote.
    EXPECT_EQ(run.starredCells(test).count, 0);
    const QString report = run.reportText(test);
    EXPECT_TRUE(report.contains(QStringLiteral("Output  0  (dBm)")));
    EXPECT_TRUE(report.contains(QStringLiteral("\nSpec +/- 2.00 dB\nTest Limit +/- 2.00 dB\n")));
    EXPECT_FALSE(report.contains(QStringLiteral("Indicates")));
}

TEST_F(Xkd37Levels, AmplitudeTooHighInABandFailsThoseFrequenciesAtEveryLevel)
{
    // The fault adds +2.5 dB between 1.05 and 1.55 GHz, which is beyond the ±2 dB limit. That band
    // holds 1.1 to 1.5 GHz, which is 5 frequencies. At 6 levels that gives the 30 failed points
    // counted below.
    unitFault("gainError", 2.5, 1.05e9, 1.55e9);
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestAmplitude_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 150);
    for (const TestPoint& p : test->testPoints) {
        const bool inBand = p.frequency >= 1.1e9 && p.frequency <= 1.5e9;
        EXPECT_EQ(p.pass, !inBand) << p.frequency << " at " << p.min_val;
    }
    EXPECT_EQ(SuiteRun::failedPoints(test), 30);
    for (const QStringList& row : run.reportRows(test)) {
        const double mhz = row.first().toDouble();
        const bool inBand = mhz >= 1100 && mhz <= 1500;
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(row.at(k).endsWith(QLatin1Char('*')), inBand) << row.join(' ').toStdString();
        if (inBand) {
            // Report cells hold the signed deviation from the level, not the reading itself.
            // chopped(1) drops the trailing '*' before the number is parsed.
            EXPECT_TRUE(row.at(1).startsWith(QLatin1Char('+'))) << row.at(1).toStdString();
            EXPECT_NEAR(row.at(1).chopped(1).toDouble(), 2.5, 0.1) << row.at(1).toStdString();
        }
    }
    EXPECT_TRUE(run.reportText(test).endsWith(
        QStringLiteral("* Indicates an out of specification reading\n")));
}

TEST_F(Xkd37Levels, AmplitudeAbortInTheFirstLongWaitEndsAtOnceAndKeepsThePoints)
{
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestAmplitude_XKD37A");
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> before = test->testPoints;
    // The complete run above fixes the points and the count of "min: " reading lines that the
    // aborted run must leave unchanged.
    const int readingsBefore = run.output(test).filter(QStringLiteral("min: ")).size();

    // A time scale of 1.0 makes the waits take real time, so the elapsed-time checks below mean
    // something.
    vtos::setTimeScale(1.0);
    QElapsedTimer started;
    started.start();
    double abortedWithinMs = 0.0;
    // The first point waits 2000 ms after the generator is set.
    EXPECT_TRUE(run.abortWhen(
        test, [&] { return started.elapsed() > 700; }, &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, 1000.0);
    // Ending before 2000 ms shows the abort cut into the first wait rather than waiting it out.
    EXPECT_LT(started.elapsed(), 2000);
    EXPECT_EQ(test->testPoints.size(), before.size());
    // No point was read.
    EXPECT_EQ(run.output(test).filter(QStringLiteral("min: ")).size(), readingsBefore);
}

} // namespace
