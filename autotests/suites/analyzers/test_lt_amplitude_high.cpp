// The LT high-range and broadband amplitude tests run as the program runs them, on the simulated
// bench: equipment checks (the sensor roles in test_lt_amplitude.cpp), full runs on the default
// bench with their report grids and tolerance bands, the LT390B's meter averaging and retests,
// faults failing exactly their points, the LT12B's frequency ceiling, limits in production mode,
// and aborts.
#include "CaseName.h"
#include "LtRunChecks.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "report/CalibrationCondition.h"
#include "report/CalibrationReport.h"
#include "session/CalTest.h"
#include "suites/analyzers/AnalyzerTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QRegularExpression>

#include <functional>

namespace {

using vtsim::SimBench;

// VISA address of the simulated power meter. The averaging test reads back the commands sent here
// with sentTo.
constexpr const char* kLtMeter = "GPIB0::13::INSTR";

// Installs a "gainError" fault on the simulated bench that offsets the target's readings by db
// over minHz to maxHz. For example, 3.0 over 5.8e9 to 5.82e9 catches the 5810 MHz point of the
// high-range grid. No broadband frequency falls in that band, as the broadband miss case expects.
void ltHighGainFault(double db, double minHz, double maxHz, const char* target = "LT")
{
    vtsim::Fault f;
    f.name = "gainError";
    f.target = target;
    f.value = db;
    f.minHz = minHz;
    f.maxHz = maxHz;
    SimBench::instance().setFault(f);
}

// Returns the commands the bench recorded for one address, trimmed of surrounding whitespace so
// they compare against bare strings. Recordings pile up until SimBench::clearCommands, so callers
// clear before the run they inspect.
QStringList sentTo(const char* address)
{
    QStringList sent;
    for (const std::string& command : SimBench::instance().commands(address))
        sent.append(QString::fromStdString(command).trimmed());
    return sent;
}

// Gives each bench test its own limits folder and scripted prompts, created with the fixture and
// dropped after the test.
class LtHighAmplitude : public SuiteBenchTest
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// Lets each parameterised suite share the LtHighAmplitude members while taking its own case
// struct.
template <class Case>
class LtHighAmplitudeCases : public LtHighAmplitude, public ::testing::WithParamInterface<Case>
{
};

// --- Equipment checks

constexpr const char* kLtHighMissing =
    "Missing DUT\nMissing Signal Generator\nMissing Power Meter\nMissing Power Sensor\nMissing "
    "Power Splitter\nMissing Attenuator\n";

// One catalogue expectation: the session kind, the test class to look up and the title it must
// carry.
struct LtHighFactsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
};

// Uses only a BareSession and never runs the bench, so it derives from TestWithParam rather than
// SuiteBenchTest.
class LtHighAmplitudeFacts : public ::testing::TestWithParam<LtHighFactsCase>
{
protected:
    TestLimitsFolder limitsFolder;
};

// The class must exist as an AnalyzerTest. Its name must equal the title, and a bare session must
// report all six roles in kLtHighMissing, in that order.
TEST_P(LtHighAmplitudeFacts, CatalogueTitleAndMissingList)
{
    const LtHighFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className);
    ASSERT_NE(dynamic_cast<AnalyzerTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(bare.missing(c.className), QString::fromLatin1(kLtHighMissing));
}

// The two LT390 titles differ only in the bracket. Every title has a space before its newline,
// which the equality check compares exactly.
constexpr const char* kLt390High = "Amplitude Accuracy \n(10MHz - 12.4GHz)";
constexpr const char* kLt390Broadband = "Amplitude Accuracy \n(Broadband)";
constexpr const char* kLt12High = "Amplitude Accuracy \n(10MHz - 4.4GHz)";

INSTANTIATE_TEST_SUITE_P(
    Classes, LtHighAmplitudeFacts,
    ::testing::Values(
        LtHighFactsCase{"LT390A_high", DeviceName::LT390A, "TestAmplitudeHi_LT390A", kLt390High},
        LtHighFactsCase{"LT390B_high", DeviceName::LT390B, "TestAmplitudeHi_LT390B", kLt390High},
        LtHighFactsCase{"LT390A_broadband", DeviceName::LT390A, "TestAmplitudeBroadband_LT390A",
                        kLt390Broadband},
        LtHighFactsCase{"LT390B_broadband", DeviceName::LT390B, "TestAmplitudeBroadband_LT390B",
                        kLt390Broadband},
        LtHighFactsCase{"LT12A_high", DeviceName::LT12A, "TestAmplitudeHi_LT12A", kLt12High},
        LtHighFactsCase{"LT12B_high", DeviceName::LT12B, "TestAmplitudeHi_LT12B", kLt12High}),
    caseName<LtHighFactsCase>);

// --- Full runs on the default bench

struct LtHighRunCase
{
    // Labels the case; it is handed to caseName with the rest of the struct.
    const char* what;
    DeviceName kind;
    int ltType; // the LT library's type code of the unit the run measures
    const char* className;
    // Total test points over all passes. Divided by rows it gives the pass count, e.g. 276 / 69 =
    // 4 and 528 / 88 = 6.
    int points;
    int rows;
    // The frequency text, in MHz, that the first report row starts with; lastRow is the same for
    // the last row.
    const char* firstRow;
    const char* lastRow;
    // The exact text the report must begin with, newlines included.
    const char* heading;
    // The tolerances at the last grid frequency below 6 GHz and the first from there (the LT12,
    // which stays below: at its first two frequencies).
    double belowSixGHz;
    double fromSixGHz;
    // Compared with frequency / 1e6 by exact equality, so it must be a grid frequency in whole
    // MHz.
    double lastBelowSixMHz;
    double firstFromSixMHz;
};

using LtHighAmplitudeRuns = LtHighAmplitudeCases<LtHighRunCase>;

// Runs one class on the default bench and checks the unit type, the pass, the point count and log,
// the tolerance band around 6 GHz, and the report's shape.
TEST_P(LtHighAmplitudeRuns, PassOnTheDefaultBench)
{
    const LtHighRunCase& c = GetParam();
    SuiteRun run(c.kind);
    // The simulated unit must report the LT type code the case expects before the class is even
    // fetched.
    EXPECT_EQ(run.session().bench.ltDevice.deviceType(), c.ltType);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    // On failure the assertion prints missingText, naming the roles the bench lacks.
    ASSERT_TRUE(test->checkEquipment(false)) << test->missingText.toStdString();
    ASSERT_TRUE(run.run(test));
    // On failure only the log lines containing FAIL are printed.
    EXPECT_TRUE(test->passed)
        << run.output(test).filter(QStringLiteral("FAIL")).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), c.points);
    // Every point must log exactly one PASS line of this form, so the count matches points only
    // when none failed or logged twice.
    EXPECT_EQ(run.output(test)
                  .filter(QRegularExpression(QStringLiteral("^freq: .* MHz min: .*PASS$")))
                  .size(),
              c.points);
    // The default bench must need no retest at any point.
    EXPECT_TRUE(run.output(test).filter(QStringLiteral("retesting")).isEmpty());
    EXPECT_FALSE(test->isFrequencyLimited);

    // The tolerance band around 6 GHz, in the first pass: limits[1] below, limits[0] from there.
    for (const TestPoint& p : test->testPoints.mid(0, c.rows)) {
        if (p.frequency / 1e6 == c.lastBelowSixMHz)
            EXPECT_NEAR((p.max_val - p.min_val) / 2, c.belowSixGHz, 1e-9);
        if (p.frequency / 1e6 == c.firstFromSixMHz)
            EXPECT_NEAR((p.max_val - p.min_val) / 2, c.fromSixGHz, 1e-9);
    }

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows.first().first(), QLatin1String(c.firstRow));
    EXPECT_EQ(rows.last().first(), QLatin1String(c.lastRow));
    // Each report row holds the frequency cell and one cell per pass. For 308 points on 77 rows
    // that is 4 passes, so 5 cells.
    const int passes = c.points / c.rows;
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), passes + 1);
    const QString text = run.reportText(test);
    // A star marks an out-of-spec reading, so a passing run's report must contain none, and no N/A
    // either.
    EXPECT_FALSE(text.contains(QLatin1Char('*')));
    EXPECT_FALSE(text.contains(QStringLiteral("N/A")));
    EXPECT_TRUE(text.startsWith(QLatin1String(c.heading))) << text.toStdString();
}

// The LT12A heading states its spec by reference level rather than by frequency. That is why both
// LT12 cases check the same tolerance at 10 and 60 MHz.
constexpr const char* kLt12HighFixedHeading =
    "\nSpec +/- 1.50 dB (reference level <= 0 dBm), +/- 2.00 dB (> 0 dBm)\nTest Limit +/- 1.41 dB "
    "(reference level <= 0 dBm), +/- 1.96 dB (> 0 dBm)\n";

// The LT390A headings print one decimal and the LT390B two. The broadband grid runs 425 to 12225
// MHz while the high grid runs 10 to 12210, hence the different 6 GHz neighbours.
INSTANTIATE_TEST_SUITE_P(
    Classes, LtHighAmplitudeRuns,
    ::testing::Values(
        LtHighRunCase{"LT390A_broadband", DeviceName::LT390A, 3, "TestAmplitudeBroadband_LT390A",
                      276, 69, "425", "12225",
                      "\nSpec +/- 2.0 dB (<6 GHz), +/- 3.0 dB\nTest Limit +/- 1.9 (<6 GHz), +/- "
                      "2.9 dB\n",
                      1.9, 2.9, 5825, 6025},
        LtHighRunCase{"LT390B_broadband", DeviceName::LT390B, 4, "TestAmplitudeBroadband_LT390B",
                      276, 69, "425", "12225",
                      "\nSpec +/- 2.00 dB (<6 GHz), +/- 3.00 dB\nTest Limit +/- 1.90 (<6 GHz), "
                      "+/- 2.90 dB\n",
                      1.9, 2.9, 5825, 6025},
        LtHighRunCase{"LT390A_high", DeviceName::LT390A, 3, "TestAmplitudeHi_LT390A", 308, 77, "10",
                      "12210",
                      "\nSpec +/- 1.5 dB (<6 GHz), +/- 2.5 dB\nTest Limit +/- 1.4 (<6 GHz), +/- "
                      "2.4 dB\n",
                      1.4, 2.4, 5810, 6010},
        LtHighRunCase{"LT390B_high", DeviceName::LT390B, 4, "TestAmplitudeHi_LT390B", 308, 77, "10",
                      "12210",
                      "\nSpec +/- 1.50 dB (<6 GHz), +/- 2.50 dB\nTest Limit +/- 1.40 (<6 GHz), "
                      "+/- 2.40 dB\n",
                      1.4, 2.4, 5810, 6010},
        LtHighRunCase{"LT12A_high", DeviceName::LT12A, 1, "TestAmplitudeHi_LT12A", 528, 88, "10",
                      "4360", kLt12HighFixedHeading, 1.41, 1.41, 10, 60},
        LtHighRunCase{"LT12B_high", DeviceName::LT12B, 2, "TestAmplitudeHi_LT12B", 528, 88, "10",
                      "4360",
                      "\nSpec +/- 1.50 dB / 2.00 dB (> 0 dBm reference level)\nTest Limit +/- "
                      "1.50 dB / 2.00 dB (> 0 dBm reference level)\n",
                      1.5, 1.5, 10, 60}),
    caseName<LtHighRunCase>);

// --- The LT390B's meter averaging

TEST_F(LtHighAmplitude, Lt390bHighAveragesTheMeterAndRestoresIt)
{
    // Checks that the LT390B high class sets the meter's averaging, restores it even after an
    // abort, and that the LT390A class leaves it untouched.
    SuiteRun run(DeviceName::LT390B);
    CalTest* test = run.test("TestAmplitudeHi_LT390B");
    // Cleared so the meter list holds only this run's commands, starting with the averaging setup.
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    QStringList meter = sentTo(kLtMeter);
    ASSERT_GE(meter.size(), 3);
    // Auto averaging must go off before the fixed count of 4 is set, and auto must be turned back
    // on as the very last meter command.
    EXPECT_EQ(meter.at(0), QStringLiteral("AVERAGE:COUNT:AUTO 0"));
    EXPECT_EQ(meter.at(1), QStringLiteral("AVERAGE:COUNT 4"));
    EXPECT_EQ(meter.last(), QStringLiteral("AVERAGE:COUNT:AUTO 1"));

    // After an abort too.
    SimBench::instance().clearCommands();
    // The test's output keeps the earlier run's lines, so the abort waits for more than three new
    // lines beyond that count.
    const int firstRunLines = run.output(test).size();
    // The abort run uses a time scale of 0.05, and the scale is set back to 0.0 right after it.
    vtos::setTimeScale(0.05);
    ASSERT_TRUE(run.abortWhen(test, [&] { return run.output(test).size() > firstRunLines + 3; }));
    vtos::setTimeScale(0.0);
    meter = sentTo(kLtMeter);
    ASSERT_FALSE(meter.isEmpty());
    // The aborted run must still begin by disabling auto averaging and end by re-enabling it.
    EXPECT_EQ(meter.first(), QStringLiteral("AVERAGE:COUNT:AUTO 0"));
    EXPECT_EQ(meter.last(), QStringLiteral("AVERAGE:COUNT:AUTO 1"));

    // The LT390A leaves the meter's averaging alone.
    SuiteRun a(DeviceName::LT390A);
    SimBench::instance().clearCommands();
    ASSERT_TRUE(a.run(a.test("TestAmplitudeHi_LT390A")));
    EXPECT_TRUE(sentTo(kLtMeter).filter(QStringLiteral("AVERAGE")).isEmpty());
}

// --- Faults fail exactly their points

struct LtHighFaultCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // Called once the SuiteRun exists and before the class is fetched and run.
    std::function<void()> fault;
    // Expected failures, one per pass at the hit frequency: 4 for an LT390 grid, 6 for an LT12
    // grid.
    int failedPoints;
    const char* starredRow; // empty: the run passes
    // Expected count of "Point failed, retesting." lines, which must equal the count of
    // per-reading Freq lines. The cases with 0 expect neither.
    int retestPairs;
};

using LtHighAmplitudeFaults = LtHighAmplitudeCases<LtHighFaultCase>;

TEST_P(LtHighAmplitudeFaults, FailExactlyTheirPoints)
{
    const LtHighFaultCase& c = GetParam();
    SuiteRun run(c.kind);
    c.fault();
    CalTest* test = run.test(c.className);
    // Cleared after the fault is installed and before the run, so the generator's FREQ:CW count
    // covers only this run.
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(SuiteRun::failedPoints(test), c.failedPoints);
    // The run passes exactly when no point failed.
    EXPECT_EQ(test->passed, c.failedPoints == 0);

    // The starred report cells must match the failed points one for one. lastRow is the last row
    // holding a star, and the empty string for a passing run.
    const SuiteRun::StarredCells starred = run.starredCells(test);
    EXPECT_EQ(starred.count, c.failedPoints);
    EXPECT_EQ(starred.lastRow, QLatin1String(c.starredRow));
    // The footnote closes the report only when some point failed.
    EXPECT_EQ(run.reportText(test).endsWith(
                  QStringLiteral("* Indicates an out of specification reading\n")),
              c.failedPoints > 0);

    const QStringList out = run.output(test);
    EXPECT_EQ(out.filter(QStringLiteral("Point failed, retesting.")).size(), c.retestPairs);
    EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral(
                             "^Freq: \\d+\\.\\d{5} MHz, Meter: -?\\d+\\.\\d\\d, LT390: ")))
                  .size(),
              c.retestPairs);
    if (c.retestPairs > 0) {
        // Every reading line must be at 5810 MHz, the only frequency the retesting case faults.
        EXPECT_EQ(out.filter(QStringLiteral("Freq: 5810.00000 MHz, Meter: ")).size(),
                  c.retestPairs);
        // The generator is set once for each point, however often it is read.
        EXPECT_EQ(sentTo(kLtRunSigGen).filter(QStringLiteral("FREQ:CW 5810.000 MHZ")).size(), 4);
    }
}

// Both LT390 high classes fail 5810 four times, but only the B class retests. The same band on the
// broadband grid fails nothing, while a band over 5825 fails it.
INSTANTIATE_TEST_SUITE_P(
    Faults, LtHighAmplitudeFaults,
    ::testing::Values(LtHighFaultCase{"LT390B_high_5810", DeviceName::LT390B,
                                      "TestAmplitudeHi_LT390B",
                                      [] { ltHighGainFault(3.0, 5.8e9, 5.82e9); }, 4, "5810", 20},
                      LtHighFaultCase{"LT390A_high_5810", DeviceName::LT390A,
                                      "TestAmplitudeHi_LT390A",
                                      [] { ltHighGainFault(3.0, 5.8e9, 5.82e9); }, 4, "5810", 0},
                      LtHighFaultCase{"LT390B_broadband_misses_5810", DeviceName::LT390B,
                                      "TestAmplitudeBroadband_LT390B",
                                      [] { ltHighGainFault(3.0, 5.8e9, 5.82e9); }, 0, "", 0},
                      LtHighFaultCase{"LT390B_broadband_5825", DeviceName::LT390B,
                                      "TestAmplitudeBroadband_LT390B",
                                      [] { ltHighGainFault(3.0, 5.82e9, 5.83e9); }, 4, "5825", 0},
                      LtHighFaultCase{"LT12B_high_2010", DeviceName::LT12B, "TestAmplitudeHi_LT12B",
                                      [] { ltHighGainFault(3.0, 2.0e9, 2.02e9); }, 6, "2010", 0},
                      LtHighFaultCase{"LT12A_high_2010", DeviceName::LT12A, "TestAmplitudeHi_LT12A",
                                      [] { ltHighGainFault(3.0, 2.0e9, 2.02e9); }, 6, "2010", 0}),
    caseName<LtHighFaultCase>);

// --- The LT12B's frequency ceiling

TEST_F(LtHighAmplitude, Lt12bHighStopsBelowTheGeneratorsTopAndListsTheRest)
{
    // With a 3.2 GHz generator top, the LT12B high class measures up to 3160 MHz and lists the
    // rest as N/A.
    ASSERT_TRUE(loadBenchWithGeneratorTop(3.2e9));
    SuiteRun run(DeviceName::LT12B);
    CalTest* test = run.test("TestAmplitudeHi_LT12B");
    ASSERT_TRUE(run.run(test));
    // 384 points are 6 passes of 64 frequencies from 10 to 3160 MHz. Index 63 ends the first pass
    // and index 64 starts the second at 10 MHz.
    ASSERT_EQ(test->testPoints.size(), 384);
    EXPECT_DOUBLE_EQ(test->testPoints.first().frequency, 10e6);
    EXPECT_DOUBLE_EQ(test->testPoints.last().frequency, 3160e6);
    EXPECT_DOUBLE_EQ(test->testPoints[63].frequency, 3160e6);
    EXPECT_DOUBLE_EQ(test->testPoints[64].frequency, 10e6);
    EXPECT_TRUE(test->passed);
    EXPECT_TRUE(test->isFrequencyLimited);
    // The recorded limit is the generator's top, 3.2 GHz, not the last measured 3160 MHz.
    EXPECT_DOUBLE_EQ(test->frequencyLimit, 3.2e9);
    EXPECT_EQ(limitationText(CalibrationCondition::of({test}).limitHz),
              QStringLiteral("Limited calibration up to 3200 MHz. "));

    const QVector<QStringList> rows = run.reportRows(test);
    // The report keeps all 88 rows. From row 64 (3210 MHz) on, all six pass cells read N/A, while
    // row 63 holds readings.
    ASSERT_EQ(rows.size(), 88);
    EXPECT_EQ(rows[63].first(), QStringLiteral("3160"));
    EXPECT_FALSE(rows[63].contains(QStringLiteral("N/A")));
    EXPECT_EQ(rows[64].first(), QStringLiteral("3210"));
    EXPECT_EQ(rows.last().first(), QStringLiteral("4360"));
    for (int r = 64; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].mid(1).filter(QStringLiteral("N/A")).size(), 6) << r;
}

// A full-range run clears the mark an earlier limited run left.
TEST_F(LtHighAmplitude, Lt12bHighFullRangeRunClearsTheMark)
{
    SuiteRun run(DeviceName::LT12B);
    CalTest* test = run.test("TestAmplitudeHi_LT12B");
    // A stale mark set by hand before the run; the full run must clear it and CalibrationCondition
    // must stop reporting a limit.
    test->isFrequencyLimited = true;
    test->frequencyLimit = 3.2e9;
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(test->testPoints.size(), 528);
    EXPECT_FALSE(test->isFrequencyLimited);
    EXPECT_FALSE(CalibrationCondition::of({test}).frequencyLimited);
}

// A generator whose top frequency is no number: no mark, no points, and a line that says why.
TEST_F(LtHighAmplitude, Lt12bHighWithoutAGeneratorTopMeasuresNothing)
{
    SuiteRun run(DeviceName::LT12B);
    prompts.clear(); // the station's own questions while the bench connects
    // The garbled generator gives no usable top frequency. The run measures nothing, fails, sets
    // no mark and shows no prompt, only the log line.
    SimBench::instance().setFault("garble", kLtRunSigGen);
    CalTest* test = run.test("TestAmplitudeHi_LT12B");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_FALSE(test->isFrequencyLimited);
    EXPECT_TRUE(
        run.output(test).contains(QStringLiteral("Signal generator gave no maximum frequency")));
    EXPECT_EQ(prompts.count(), 0);
}

// --- Production limits

TEST_F(LtHighAmplitude, ProductionLimitsOfTheModels)
{
    // In production mode, the second SuiteRun argument, deriveTestLimit maps each file value to
    // its derived value by index. The loaded limits must match exactly, in count and order.
    const struct
    {
        DeviceName kind;
        const char* className;
        QVector<double> file; // values the rule is asked about
        // For example, LT390B broadband maps both 1.9 and 2.5 to 1.7, while the LT390A classes
        // return the file value unchanged.
        QVector<double> derived;
        QVector<double> loaded; // the limits a production session loads
    } cases[] = {
        {DeviceName::LT390B,
         "TestAmplitudeBroadband_LT390B",
         {2.9, 1.9, 2.5},
         {2.55, 1.7, 1.7},
         {2.55, 1.7}},
        {DeviceName::LT390B, "TestAmplitudeHi_LT390B", {2.4, 2.0}, {2.125, 1.275}, {2.125, 1.275}},
        {DeviceName::LT12B, "TestAmplitudeHi_LT12B", {1.5, 1.7}, {1.275, 1.7}, {1.275, 1.7}},
        {DeviceName::LT390A, "TestAmplitudeHi_LT390A", {2.4, 1.4}, {2.4, 1.4}, {2.4, 1.4}},
        {DeviceName::LT390A, "TestAmplitudeBroadband_LT390A", {2.9}, {2.9}, {2.9, 1.9}},
        {DeviceName::LT12A, "TestAmplitudeHi_LT12A", {1.5}, {1.5}, {1.5, 1.5, 1.5, 1.5, 1.5, 2.0}},
    };
    for (const auto& c : cases) {
        SuiteRun run(c.kind, true);
        CalTest* test = run.test(c.className);
        ASSERT_NE(test, nullptr);
        for (int i = 0; i < c.file.size(); ++i)
            EXPECT_DOUBLE_EQ(test->deriveTestLimit(c.file[i]), c.derived[i])
                << c.className << " " << c.file[i];
        ASSERT_EQ(test->limits.size(), c.loaded.size()) << c.className;
        for (int i = 0; i < c.loaded.size(); ++i)
            EXPECT_DOUBLE_EQ(test->limits[i], c.loaded[i]) << c.className << " " << i;
    }
}

// --- Aborts, A classes too

TEST_F(LtHighAmplitude, AbortKeepsThePreviousPoints)
{
    // Each high-range and broadband class, both LT390 classes and both LT12 classes, must keep the
    // previous run's points when aborted.
    const std::pair<DeviceName, const char*> classes[] = {
        {DeviceName::LT390A, "TestAmplitudeHi_LT390A"},
        {DeviceName::LT390B, "TestAmplitudeHi_LT390B"},
        {DeviceName::LT390A, "TestAmplitudeBroadband_LT390A"},
        {DeviceName::LT390B, "TestAmplitudeBroadband_LT390B"},
        {DeviceName::LT12A, "TestAmplitudeHi_LT12A"},
        {DeviceName::LT12B, "TestAmplitudeHi_LT12B"},
    };
    for (const auto& c : classes)
        expectAbortKeepsPreviousPoints(c.first, c.second);
}

} // namespace
