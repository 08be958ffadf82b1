// The LT low-range amplitude tests run as the program runs them, on the simulated bench:
// catalogue facts and equipment checks, full runs on the default bench, the report grids, faults
// failing exactly their points, limits in production mode, and aborts.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "instruments/lab/CPowerMeter.h"
#include "session/CalTest.h"
#include "suites/analyzers/AnalyzerTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace {

using vtsim::SimBench;

// Sets a gain error of `db` on `target`'s readings, limited to the band from `minHz` to `maxHz`.
// For example, -3 dB over 2.5 to 2.52 MHz touches only the points in that band.
void ltGainFault(double db, double minHz, double maxHz, const char* target = "LT")
{
    vtsim::Fault f;
    f.name = "gainError";
    f.target = target;
    f.value = db;
    f.minHz = minHz;
    f.maxHz = maxHz;
    SimBench::instance().setFault(f);
}

// The fixture shared by the run, fault, limit and abort tests: a limits folder plus scripted
// prompts.
class LtAmplitude : public SuiteBenchTest
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// Gives each parameter struct below its own parameterised fixture on top of `LtAmplitude`.
template <class Case>
class LtAmplitudeCases : public LtAmplitude, public ::testing::WithParamInterface<Case>
{
};

// --- Facts and equipment checks

constexpr const char* kLt390Low = "Amplitude Accuracy \n(100kHz - 9.99MHz)";
// The LT12's low range starts at 1 Hz; the LT390's starts at 100 kHz.
constexpr const char* kLt12Low = "Amplitude Accuracy \n(1Hz - 9.99MHz)";
// The six items a bare session lacks for every low-range class.
constexpr const char* kLtLowMissing =
    "Missing DUT\nMissing Function Generator\nMissing Power Meter\nMissing Power Sensor\nMissing "
    "Power Splitter\nMissing Attenuator\n";

// One catalogue entry: the model, its class name and the title the class must carry.
struct LtFactsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
};

// The catalogue checks build no bench and run nothing, so only the limits folder is needed.
class LtAmplitudeFacts : public ::testing::TestWithParam<LtFactsCase>
{
protected:
    TestLimitsFolder limitsFolder;
};

// Checks, on a bare session, that each low-range class is an `AnalyzerTest`, has its model's title
// and lists all six missing items.
TEST_P(LtAmplitudeFacts, CatalogueTitleAndMissingList)
{
    const LtFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className);
    ASSERT_NE(dynamic_cast<AnalyzerTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(bare.missing(c.className), QString::fromLatin1(kLtLowMissing));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LtAmplitudeFacts,
    ::testing::Values(
        LtFactsCase{"LT390A_low", DeviceName::LT390A, "TestAmplitudeLo_LT390A", kLt390Low},
        LtFactsCase{"LT390B_low", DeviceName::LT390B, "TestAmplitudeLo_LT390B", kLt390Low},
        LtFactsCase{"LT12A_low", DeviceName::LT12A, "TestAmplitudeLo_LT12A", kLt12Low},
        LtFactsCase{"LT12B_low", DeviceName::LT12B, "TestAmplitudeLo_LT12B", kLt12Low}),
    caseName<LtFactsCase>);

// The LT390's low-range sensor line is cleared by a Power Sensor (Full) or (Lo) only, its
// high-range one by (Full) or (Hi); the LT12's by the plain Power Sensor only.
TEST_F(LtAmplitude, SensorLineByTheRolesThatServe)
{
    // The four sensor roles. Each case keeps one of them on the default bench and removes the
    // other three.
    const StandardType sensors[] = {StandardType::PowerSensor, StandardType::PowerSensorFull,
                                    StandardType::PowerSensorLo, StandardType::PowerSensorHi};
    const struct
    {
        DeviceName kind;
        const char* className;
        StandardType keep;
        bool sensorMissing;
    } cases[] = {
        {DeviceName::LT390B, "TestAmplitudeLo_LT390B", StandardType::PowerSensorFull, false},
        {DeviceName::LT390B, "TestAmplitudeLo_LT390B", StandardType::PowerSensorLo, false},
        {DeviceName::LT390A, "TestAmplitudeLo_LT390A", StandardType::PowerSensorHi, true},
        {DeviceName::LT390B, "TestAmplitudeLo_LT390B", StandardType::PowerSensor, true},
        {DeviceName::LT12B, "TestAmplitudeLo_LT12B", StandardType::PowerSensor, false},
        {DeviceName::LT12A, "TestAmplitudeLo_LT12A", StandardType::PowerSensorFull, true},
        // The high range and broadband: (Full) or (Hi) for the LT390, the plain sensor for the
        // LT12.
        {DeviceName::LT390B, "TestAmplitudeHi_LT390B", StandardType::PowerSensorFull, false},
        {DeviceName::LT390B, "TestAmplitudeBroadband_LT390B", StandardType::PowerSensorHi, false},
        {DeviceName::LT390A, "TestAmplitudeHi_LT390A", StandardType::PowerSensorLo, true},
        {DeviceName::LT390A, "TestAmplitudeBroadband_LT390A", StandardType::PowerSensor, true},
        {DeviceName::LT12B, "TestAmplitudeHi_LT12B", StandardType::PowerSensor, false},
        {DeviceName::LT12A, "TestAmplitudeHi_LT12A", StandardType::PowerSensorHi, true},
    };
    // Each case gets a fresh default bench, so removals do not carry from one case to the next.
    for (const auto& c : cases) {
        SuiteRun run(c.kind);
        for (const StandardType s : sensors) {
            if (s != c.keep)
                run.removeEquipment(s);
        }
        CalTest* test = run.test(c.className);
        ASSERT_NE(test, nullptr);
        // The result is ignored; only whether the sensor line appears in `missingText` is checked,
        // because the other items are present.
        test->checkEquipment(false);
        EXPECT_EQ(test->missingText.contains(QStringLiteral("Missing Power Sensor\n")),
                  c.sensorMissing)
            << c.className << " " << int(c.keep) << " " << test->missingText.toStdString();
    }
}

// --- Full runs on the default bench

struct LtRunCase
{
    // One full run's expected report. `rows` and `cells` give its grid, `firstRow` and `lastRow`
    // the first cells of its first and last rows, and `heading` the text the report starts with.
    const char* what;
    DeviceName kind;
    const char* className;
    int rows;
    int cells; // per row, besides the frequency
    const char* firstRow;
    const char* lastRow;
    const char* heading;
};

using LtAmplitudeRuns = LtAmplitudeCases<LtRunCase>;

// Every low-range class measures 40 points on the default bench and prints one passing line for
// each. Its report grid has the model's shape, and with no failure it carries no star.
TEST_P(LtAmplitudeRuns, PassOnTheDefaultBench)
{
    const LtRunCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(test->checkEquipment(false)) << test->missingText.toStdString();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed)
        << run.output(test).filter(QStringLiteral("FAIL")).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), 40);
    // Each passing point prints a line that starts with its frequency in MHz, gives its minimum
    // and ends in PASS.
    EXPECT_EQ(run.output(test)
                  .filter(QRegularExpression(QStringLiteral("^freq: .* MHz min: .*PASS$")))
                  .size(),
              40);

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows.first().first(), QLatin1String(c.firstRow));
    EXPECT_EQ(rows.last().first(), QLatin1String(c.lastRow));
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), c.cells + 1);
    const QString text = run.reportText(test);
    EXPECT_FALSE(text.contains(QLatin1Char('*')));
    EXPECT_TRUE(text.startsWith(QLatin1String(c.heading))) << text.toStdString();
}

// A run's readings are the bench's alone: the power meter's fetch bursts three times when the
// program's tick count says ten seconds have passed (the first run here), once otherwise (the
// run after another class), and the points stay as they were.
TEST_F(LtAmplitude, ReadingsDoNotDependOnTheRunsBefore)
{
    // Resets the bench, runs one class and returns its output lines followed by its report rows
    // joined with '|'. The result is empty when the class is not found or the run fails.
    const auto linesOf = [](DeviceName kind, const char* className) {
        SimBench::instance().reset();
        SuiteRun run(kind);
        CalTest* test = run.test(className);
        QStringList lines;
        if (test == nullptr || !run.run(test))
            return lines;
        lines = run.output(test);
        for (const QStringList& row : run.reportRows(test))
            lines << row.join(QLatin1Char('|'));
        return lines;
    };
    // The tick source is pinned and the last burst's tick is zeroed. The first run therefore sees
    // ten seconds passed and its fetch bursts three times, while later runs see no time pass.
    vtos::setTickSource([] { return 100000u; });
    lastFetchBurstTick = 0;
    const QStringList first = linesOf(DeviceName::LT390A, "TestAmplitudeLo_LT390A");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(linesOf(DeviceName::LT390A, "TestAmplitudeHi_LT390A").isEmpty());
    // A third run of the first class, after another class, must give the same lines and rows.
    EXPECT_EQ(linesOf(DeviceName::LT390A, "TestAmplitudeLo_LT390A"), first);
    // An empty function puts back the normal tick source for the tests that follow.
    vtos::setTickSource({});
}

// The LT12A heading gives both the spec and the test limit for each reference level range.
constexpr const char* kLt12FixedHeading =
    "\nSpec +/- 1.50 dB (reference level <= 0 dBm), +/- 2.00 dB (> 0 dBm)\nTest Limit +/- 1.41 dB "
    "(reference level <= 0 dBm), +/- 1.96 dB (> 0 dBm)\n";

// The LT390 reports 10 rows of 4 cells and the LT12 8 rows of 5. For the LT12B only the heading's
// start is checked, up to "Test Limit +/- ".
INSTANTIATE_TEST_SUITE_P(
    Classes, LtAmplitudeRuns,
    ::testing::Values(
        LtRunCase{"LT390A_low", DeviceName::LT390A, "TestAmplitudeLo_LT390A", 10, 4, "0.11", "9.11",
                  "\nSpec +/- 1.5 dB\nTest Limit +/- 1.4\n"},
        LtRunCase{"LT390B_low", DeviceName::LT390B, "TestAmplitudeLo_LT390B", 10, 4, "0.11", "9.11",
                  "\nSpec +/- 1.50 dB\nTest Limit +/- 1.40\n"},
        LtRunCase{"LT12A_low", DeviceName::LT12A, "TestAmplitudeLo_LT12A", 8, 5, "0.0091", "9.99",
                  kLt12FixedHeading},
        LtRunCase{"LT12B_low", DeviceName::LT12B, "TestAmplitudeLo_LT12B", 8, 5, "0.0091", "9.99",
                  "\nSpec +/- 1.50 dB / 2.00 dB (> 0 dBm reference level)\nTest Limit +/- "}),
    caseName<LtRunCase>);

// --- Faults fail exactly their points

struct LtFaultCase
{
    // One injected fault, the number of points it must fail and the first cell of the last row
    // that carries a star.
    const char* what;
    DeviceName kind;
    const char* className;
    std::function<void()> fault;
    int failedPoints;
    const char* starredRow;
};

using LtAmplitudeFaults = LtAmplitudeCases<LtFaultCase>;

// Failed points, starred cells and the pass flag must all agree, and a report with stars ends with
// the footnote.
TEST_P(LtAmplitudeFaults, FailExactlyTheirPoints)
{
    const LtFaultCase& c = GetParam();
    SuiteRun run(c.kind);
    // The fault is set after the bench is built and before the run, so it lasts for the whole run.
    c.fault();
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(SuiteRun::failedPoints(test), c.failedPoints);
    EXPECT_EQ(test->passed, c.failedPoints == 0);

    const SuiteRun::StarredCells starred = run.starredCells(test);
    EXPECT_EQ(starred.count, c.failedPoints);
    EXPECT_EQ(starred.lastRow, QLatin1String(c.starredRow));
    EXPECT_TRUE(run.reportText(test).endsWith(
        QStringLiteral("* Indicates an out of specification reading\n")));
}

// -3 dB over 2.5 to 2.52 MHz fails 5 points of the LT12, and +3 dB over 5.1 to 5.12 MHz fails 4
// points of the LT390. Both are starred in the 2.51 and 5.11 rows.
INSTANTIATE_TEST_SUITE_P(
    Faults, LtAmplitudeFaults,
    ::testing::Values(LtFaultCase{"LT12B_low_band", DeviceName::LT12B, "TestAmplitudeLo_LT12B",
                                  [] { ltGainFault(-3.0, 2.5e6, 2.52e6); }, 5, "2.51"},
                      LtFaultCase{"LT12A_low_band", DeviceName::LT12A, "TestAmplitudeLo_LT12A",
                                  [] { ltGainFault(-3.0, 2.5e6, 2.52e6); }, 5, "2.51"},
                      LtFaultCase{"LT390B_low_band", DeviceName::LT390B, "TestAmplitudeLo_LT390B",
                                  [] { ltGainFault(3.0, 5.1e6, 5.12e6); }, 4, "5.11"},
                      LtFaultCase{"LT390A_low_band", DeviceName::LT390A, "TestAmplitudeLo_LT390A",
                                  [] { ltGainFault(3.0, 5.1e6, 5.12e6); }, 4, "5.11"}),
    caseName<LtFaultCase>);

// --- Production limits

TEST_F(LtAmplitude, ProductionLimitsOfTheModels)
{
    // Each case gives limits as the file states them and as production mode gives them. The
    // LT390B's file gives none here, and production mode gives 1.275.
    const struct
    {
        DeviceName kind;
        const char* className;
        QVector<double> file;     // as the limits file gives them
        QVector<double> expected; // in production mode
    } cases[] = {
        {DeviceName::LT390B, "TestAmplitudeLo_LT390B", {}, {1.275}},
        {DeviceName::LT12B, "TestAmplitudeLo_LT12B", {1.5, 1.7}, {1.275, 1.7}},
    };
    // The LT12B's 1.5 becomes 1.275 in production, while 1.7 stays 1.7.
    for (const auto& c : cases) {
        SuiteRun run(c.kind, true);
        CalTest* test = run.test(c.className);
        ASSERT_NE(test, nullptr);
        ASSERT_EQ(test->limits.size(), c.expected.size()) << c.className;
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(test->limits[i], c.expected[i]) << c.className << " " << i;
        // Only the file's values are passed through `deriveTestLimit`, each compared with the
        // production value at the same place.
        for (int i = 0; i < c.file.size(); ++i)
            EXPECT_DOUBLE_EQ(test->deriveTestLimit(c.file[i]), c.expected[i]) << c.className;
    }
    // A classes keep the file's values.
    SuiteRun run(DeviceName::LT12A, true);
    CalTest* a = run.test("TestAmplitudeLo_LT12A");
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(a->deriveTestLimit(1.5), 1.5);
}

// --- Aborts, A classes too

TEST_F(LtAmplitude, AbortKeepsThePreviousPoints)
{
    // One A class and one B class; each is run fully once and then aborted during a second run.
    for (const auto& c : {std::make_pair(DeviceName::LT12A, "TestAmplitudeLo_LT12A"),
                          std::make_pair(DeviceName::LT390B, "TestAmplitudeLo_LT390B")}) {
        SuiteRun run(c.first);
        CalTest* test = run.test(c.second);
        ASSERT_TRUE(run.run(test));
        const QVector<TestPoint> before = test->testPoints;
        bool finished = false;
        QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
        // The pane keeps the first run's lines; the second run's waits keep it going long
        // enough for the abort to land in its middle.
        const int firstRunLines = run.output(test).size();
        // A time scale of 0.05 makes the waits take some real time, so the abort lands mid-run.
        // The time scale is set back to 0.0 afterwards so later waits are instant again.
        vtos::setTimeScale(0.05);
        // The abort fires once the second run has added more than five lines.
        ASSERT_TRUE(run.abortWhen(test, [&] {
            return run.output(test).size() > firstRunLines + 5;
        })) << c.second;
        vtos::setTimeScale(0.0);
        // An aborted run never signals that it finished, and it keeps the first run's points and
        // values.
        EXPECT_FALSE(finished) << c.second;
        ASSERT_EQ(test->testPoints.size(), before.size());
        EXPECT_EQ(test->testPoints.last().actual_val, before.last().actual_val);
    }
}

// Aborting at the run's first output line must end its source wait in under a second of real time,
// before any point is recorded.
TEST_F(LtAmplitude, AbortEndsTheSourceWaitAtFullScale)
{
    SuiteRun run(DeviceName::LT390A);
    CalTest* test = run.test("TestAmplitudeLo_LT390A");
    const RealTimeFromLine realTime(test);
    double abortedWithinMs = 0.0;
    ASSERT_TRUE(run.abortWhen(
        test, [&] { return !run.output(test).isEmpty(); }, &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, 1000.0);
    EXPECT_TRUE(test->testPoints.isEmpty());
}

} // namespace
