// The KR80 amplitude tests run as the program runs them, on the simulated bench: catalogue facts
// and equipment checks, full runs on the default bench, the report grids, faults failing exactly
// their points, limits in production mode, and aborts.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/AnalyzerTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using vtsim::SimBench;

// Address of the power meter; the KR80A_low_meter fault case passes it as the fault target, so the
// gain error falls on the meter rather than on the unit.
constexpr const char* kMeterAddress = "GPIB0::13::INSTR";
constexpr const char* kSourceAddress = "GPIB0::20::INSTR";

// Builds one "gainError" fault of db decibels that acts only between minHz and maxHz on target,
// which is the unit ("KR") unless a caller names an instrument address, and installs it on the
// shared simulated bench.
void krGainFault(double db, double minHz, double maxHz, const char* target = "KR")
{
    vtsim::Fault f;
    f.name = "gainError";
    f.target = target;
    f.value = db;
    f.minHz = minHz;
    f.maxHz = maxHz;
    SimBench::instance().setFault(f);
}

// Fixture for the run tests: each test gets its own limits folder and scripted prompts for its
// whole lifetime, and failedPoints just forwards to SuiteRun.
class KrAmplitude : public SuiteBenchTest
{
protected:
    static int failedPoints(const CalTest* test) { return SuiteRun::failedPoints(test); }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// Joins the KrAmplitude fixture to one case struct, so each parameter table below runs with the
// same limits folder and prompts.
template <class Case>
class KrAmplitudeCases : public KrAmplitude, public ::testing::WithParamInterface<Case>
{
};

// --- Facts and equipment checks

struct KrFactsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
    // Expected missing-equipment text, compared whole, with each entry ending in a newline.
    const char* missing; // with nothing on the bench
};

class KrAmplitudeFacts : public ::testing::TestWithParam<KrFactsCase>
{
protected:
    TestLimitsFolder limitsFolder;
};

// Looks the class up by name in a bare session, requires it to be an AnalyzerTest, then compares
// its title and missing list exactly against the case.
TEST_P(KrAmplitudeFacts, CatalogueTitleAndMissingList)
{
    const KrFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className);
    ASSERT_NE(dynamic_cast<AnalyzerTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(bare.missing(c.className), QString::fromLatin1(c.missing));
}

// The high- and low-band lists differ only in the source they ask for: a signal generator for the
// high band, a function generator for the low.
constexpr const char* kHighMissing =
    "Missing DUT\nMissing Signal Generator\nMissing Power Meter\nMissing Power Sensor\nMissing "
    "Power Splitter\nMissing Attenuator\n";
constexpr const char* kLowMissing =
    "Missing DUT\nMissing Function Generator\nMissing Power Meter\nMissing Power Sensor\nMissing "
    "Power Splitter\nMissing Attenuator\n";
constexpr const char* kCompressionMissing =
    "Missing DUT\nMissing Signal Generator\nMissing Power Meter\n";
constexpr const char* kHigh = "Amplitude Accuracy \n(10MHz - 6GHz)";
constexpr const char* kLow = "Amplitude Accuracy \n(9kHz - 9.99MHz)";
constexpr const char* kCompression = "Amplitude Accuracy \n(+10 dBm input level)";

INSTANTIATE_TEST_SUITE_P(
    Classes, KrAmplitudeFacts,
    ::testing::Values(
        KrFactsCase{"KR80A_high", DeviceName::KR80A, "TestAmplitudeHi_KR80A", kHigh, kHighMissing},
        KrFactsCase{"KR80C_high", DeviceName::KR80C, "TestAmplitudeHi_KR80C", kHigh, kHighMissing},
        KrFactsCase{"KR80D_high", DeviceName::KR80D, "TestAmplitudeHi_KR80D", kHigh, kHighMissing},
        KrFactsCase{"KR80A_low", DeviceName::KR80A, "TestAmplitudeLo_KR80A", kLow, kLowMissing},
        KrFactsCase{"KR80C_low", DeviceName::KR80C, "TestAmplitudeLo_KR80C", kLow, kLowMissing},
        KrFactsCase{"KR80D_low", DeviceName::KR80D, "TestAmplitudeLo_KR80D", kLow, kLowMissing}),
    caseName<KrFactsCase>);

// --- Full runs on the default bench

struct KrRunCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // Total points should equal rows times cells: 56 × 7 = 392 for the high band and 8 × 5 = 40
    // for the low band.
    int points;
    int rows;
    // Each report row therefore holds cells + 1 entries: 8 for high-band rows and 6 for low-band
    // rows.
    int cells; // per row, besides the frequency
    const char* firstRow;
    const char* lastRow;
};

using KrAmplitudeRuns = KrAmplitudeCases<KrRunCase>;

TEST_P(KrAmplitudeRuns, PassOnTheDefaultBench)
{
    const KrRunCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test));
    // If the run fails, only its FAIL lines are printed, so the points that missed can be read
    // straight from the message.
    EXPECT_TRUE(test->passed)
        << run.output(test).filter(QStringLiteral("FAIL")).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), c.points);
    // One PASS line per point: 392 for the high band and 40 for the low band.
    EXPECT_EQ(run.output(test).filter(QStringLiteral("PASS")).size(), c.points);

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows.first().first(), QLatin1String(c.firstRow));
    EXPECT_EQ(rows.last().first(), QLatin1String(c.lastRow));
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), c.cells + 1);
    // A '*' in the report marks an out-of-specification reading, so a passing run must contain
    // none.
    EXPECT_FALSE(run.reportText(test).contains(QLatin1Char('*')));
    EXPECT_TRUE(run.reportText(test).startsWith(
        QStringLiteral("\nSpec +/- 2.00 dB\nTest Limit +/- 2.00 dB\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, KrAmplitudeRuns,
    ::testing::Values(KrRunCase{"KR80A_high", DeviceName::KR80A, "TestAmplitudeHi_KR80A", 392, 56,
                                7, "10.1", "5999.9"},
                      KrRunCase{"KR80C_high", DeviceName::KR80C, "TestAmplitudeHi_KR80C", 392, 56,
                                7, "10.1", "5999.9"},
                      KrRunCase{"KR80D_high", DeviceName::KR80D, "TestAmplitudeHi_KR80D", 392, 56,
                                7, "10.1", "5999.9"},
                      KrRunCase{"KR80A_low", DeviceName::KR80A, "TestAmplitudeLo_KR80A", 40, 8, 5,
                                "0.0091", "9.99"},
                      KrRunCase{"KR80C_low", DeviceName::KR80C, "TestAmplitudeLo_KR80C", 40, 8, 5,
                                "0.0091", "9.99"},
                      KrRunCase{"KR80D_low", DeviceName::KR80D, "TestAmplitudeLo_KR80D", 40, 8, 5,
                                "0.0091", "9.99"}),
    caseName<KrRunCase>);

// --- Faults fail exactly their points

struct KrFaultCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    std::function<void()> fault;
    int failedPoints;
    const char* starredRow; // the row whose cells are all starred; empty: none
};

using KrAmplitudeFaults = KrAmplitudeCases<KrFaultCase>;

// The fault is set after the SuiteRun is built and before the run starts. The failed count must
// match the case, and the pass flag must be true exactly when that count is zero.
TEST_P(KrAmplitudeFaults, FailExactlyTheirPoints)
{
    const KrFaultCase& c = GetParam();
    SuiteRun run(c.kind);
    c.fault();
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(failedPoints(test), c.failedPoints);
    EXPECT_EQ(test->passed, c.failedPoints == 0);

    const SuiteRun::StarredCells starred = run.starredCells(test);
    // Each failed point is starred exactly once, and the last row holding a star has to be the
    // faulted one.
    EXPECT_EQ(starred.count, c.failedPoints);
    EXPECT_EQ(starred.lastRow, QLatin1String(c.starredRow));
    EXPECT_EQ(run.reportText(test).endsWith(
                  QStringLiteral("* Indicates an out of specification reading\n")),
              c.failedPoints > 0);
}

// Each window catches exactly one report row. 2.09–2.1 GHz covers the 2093.3 MHz row, and 7
// starred points make one whole high-band row. 2.5–2.52 MHz covers the 2.51 MHz row, and 5 starred
// points make one whole low-band row.
INSTANTIATE_TEST_SUITE_P(
    Faults, KrAmplitudeFaults,
    ::testing::Values(KrFaultCase{"KR80A_high_band", DeviceName::KR80A, "TestAmplitudeHi_KR80A",
                                  [] { krGainFault(4.0, 2.09e9, 2.1e9); }, 7, "2093.3"},
                      KrFaultCase{"KR80D_high_band", DeviceName::KR80D, "TestAmplitudeHi_KR80D",
                                  [] { krGainFault(4.0, 2.09e9, 2.1e9); }, 7, "2093.3"},
                      KrFaultCase{"KR80C_low_band", DeviceName::KR80C, "TestAmplitudeLo_KR80C",
                                  [] { krGainFault(-4.0, 2.5e6, 2.52e6); }, 5, "2.51"},
                      // The meter reading high predicts a level the DUT does not reach.
                      KrFaultCase{"KR80A_low_meter", DeviceName::KR80A, "TestAmplitudeLo_KR80A",
                                  [] { krGainFault(4.0, 5.5e6, 5.52e6, kMeterAddress); }, 5,
                                  "5.51"}),
    caseName<KrFaultCase>);

// The judgement of a point: strict window for the amplitude tests, the limit itself allowed for
// the +10 dBm test; a failed reading never passes.
TEST(KrAmplitudeJudgement, WindowIsStrictAndCompressionLimitInclusive)
{
    // Worked limits: -18.0 against -20.0 with a 2.0 limit sits exactly on the edge, so it is
    // outside the strict window but passes the inclusive compression check. -18.6 with a 1.5 limit
    // is 1.4 dB off and inside. The pair {-1000, -999} is only 1 dB apart yet fails both checks,
    // as does any NaN.
    const struct
    {
        double reading, expected, limit;
        bool inside;
        bool compressionPasses;
    } cases[] = {
        {-20.0, -20.0, 1.7, true, true},      {-18.0, -20.0, 2.0, false, true},
        {-21.5, -20.0, 1.5, false, true},     {-18.5, -20.0, 1.5, false, true},
        {-18.6, -20.0, 1.5, true, true},      {NAN, -20.0, 2.0, false, false},
        {-1000.0, -999.0, 2.0, false, false}, {-20.0, NAN, 2.0, false, false},
        {-20.0, 1000.0, 2.0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnalyzerTest::insideWindow(c.reading, c.expected, c.limit), c.inside)
            << c.reading << " " << c.expected << " " << c.limit;
        EXPECT_EQ(AnalyzerTest::withinCompressionLimit(c.reading, c.expected, c.limit),
                  c.compressionPasses)
            << c.reading << " " << c.expected << " " << c.limit;
    }
}

// --- Production limits

TEST_F(KrAmplitude, ProductionLimitsOfTheModels)
{
    struct
    {
        DeviceName kind;
        const char* className;
        double limit;
        const char* head;
    } cases[] = {
        {DeviceName::KR80A, "TestAmplitudeHi_KR80A", 2.0,
         "\nSpec +/- 2.00 dB\nTest Limit +/- 2.00 dB\n"},
        {DeviceName::KR80C, "TestAmplitudeHi_KR80C", 1.7,
         "\nSpec +/- 2.00 dB\nTest Limit +/- 1.70 dB\n"},
        {DeviceName::KR80D, "TestAmplitudeLo_KR80D", 1.7,
         "\nSpec +/- 2.00 dB\nTest Limit +/- 1.70 dB\n"},
    };
    for (const auto& c : cases) {
        // The true argument builds the production case. The C and D models tighten the test limit
        // to 1.7 dB, while the Spec line stays at 2.00.
        SuiteRun run(c.kind, true);
        CalTest* test = run.test(c.className);
        ASSERT_NE(test, nullptr);
        ASSERT_EQ(test->limits.size(), 1);
        EXPECT_DOUBLE_EQ(test->limits.first(), c.limit) << c.className;
        // Gives the report one default point before its text is read, so the header can be checked
        // without running the test.
        test->testPoints = {TestPoint{}};
        EXPECT_TRUE(run.reportText(test).startsWith(QLatin1String(c.head))) << c.className;
    }
}

// --- Aborts

TEST_F(KrAmplitude, AbortKeepsThePreviousPoints)
{
    SuiteRun run(DeviceName::KR80C);
    CalTest* test = run.test("TestAmplitudeLo_KR80C");
    ASSERT_TRUE(run.run(test));
    // Snapshot of the first run's points, which the aborted second run must leave untouched.
    const QVector<TestPoint> before = test->testPoints;
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    // The pane keeps the first run's lines: the abort lands among the second run's.
    const int firstRunLines = run.output(test).size();
    // A 0.05 time scale keeps the second run going long enough for the condition to fire on its
    // sixth new output line. The scale is set back to 0.0 afterwards.
    vtos::setTimeScale(0.05);
    ASSERT_TRUE(run.abortWhen(test, [&] { return run.output(test).size() > firstRunLines + 5; }));
    vtos::setTimeScale(0.0);
    EXPECT_FALSE(finished);
    // Same count and same last reading as the snapshot, so the aborted run neither appended nor
    // overwrote points.
    ASSERT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(test->testPoints.last().actual_val, before.last().actual_val);
}

// At full time scale an abort ends the function generator's 1000 ms wait (or a generator's
// settle) at once.
TEST_F(KrAmplitude, AbortEndsTheSourceWaitAtFullScale)
{
    SuiteRun run(DeviceName::KR80A);
    CalTest* test = run.test("TestAmplitudeLo_KR80A");
    const RealTimeFromLine realTime(test);
    double abortedWithinMs = 0.0;
    // Aborts as soon as the first output line appears and reports how long the abort took in
    // abortedWithinMs. It must be under the 1000 ms source wait, and there are no earlier points
    // to keep.
    ASSERT_TRUE(run.abortWhen(
        test, [&] { return !run.output(test).isEmpty(); }, &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, 1000.0);
    EXPECT_TRUE(test->testPoints.isEmpty());
}

} // namespace
