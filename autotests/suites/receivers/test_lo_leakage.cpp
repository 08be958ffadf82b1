// The receiver LO leakage tests run as the program runs them: the unit's LO out of its input at
// the tuned frequency plus its first IF, read by the bench's MZ analyzer (QDX7800) or the lab
// spectrum analyzer; catalogue facts, full runs with their points, report rows, record areas and
// file, the band limits, a stronger LO failing exactly its steps, failed readings, and aborts.
#include "CaseName.h"
#include "ReceiverBenchCases.h"

#include "instruments/Bench.h"
#include "instruments/dut/MZDevice.h"
#include "session/RizovOziData.h"
#include "suites/receivers/ReceiverLoLeakageTest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cmath>

namespace {

using vtsim::SimBench;

constexpr const char* kLoMissing = "Missing DUT\nMissing Spectrum Analyzer\n";
constexpr const char* kQdxUnit = "QDX:78001";

// What the measuring instrument reads of the unit's -110 dBm LO: behind the 0.3 dB cable of the
// lab analyzer's set-up, which reads lines above 2.9 GHz a further 3 dB low; the bench's MZ stands
// on the DUT position's own port.
double seenLo(bool labAnalyzer, double loHz)
{
    if (!labAnalyzer)
        return -110.0;
    return -110.3 - (loHz > 2.9e9 ? 3.0 : 0.0);
}

// --- Facts

struct LoFactsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
    int limits;
    int nth = 0;
};

using LoLeakageFacts = BareSessionCases<LoFactsCase>;

TEST_P(LoLeakageFacts, CatalogueTitleLimitsAndMissingList)
{
    const LoFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className, c.nth);
    ASSERT_NE(dynamic_cast<ReceiverLoLeakageTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(found->nLimits, c.limits);
    EXPECT_EQ(bare.missing(c.className, c.nth), QString::fromLatin1(kLoMissing));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LoLeakageFacts,
    ::testing::Values(LoFactsCase{"QDX_channel_3", DeviceName::QDX7800, "TestLOLeakage_QDX7800",
                                  "Channel 3 LO Leakage", 3, 2},
                      LoFactsCase{"MZ700", DeviceName::MZ700B, "TestLOLeakage_MZ700",
                                  "LO Leakage", 4},
                      LoFactsCase{"NV290", DeviceName::NV290, "TestLOLeakage_NV290", "LO Leakage",
                                  4},
                      LoFactsCase{"MZ860_option", DeviceName::MZ860COptIF,
                                  "TestLOLeakage_MZ860", "LO Leakage", 3}),
    caseName<LoFactsCase>);

// The QDX7800's analyzer is the bench's MZ as it stands: its open state, never a probe of it.
TEST_F(ReceiverBench, TheQdxAnalyzerIsTheBenchMzAsItStands)
{
    const auto run = suite(DeviceName::QDX7800);
    CalTest* test = run->test("TestLOLeakage_QDX7800");
    EXPECT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
    SimBench::instance().setFault("missing", "MZ");
    EXPECT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
    run->session().bench.mzDevice.close();
    EXPECT_FALSE(test->checkEquipment(true));
    EXPECT_EQ(test->missingText, QStringLiteral("Missing Spectrum Analyzer\n"));
}

// --- Full runs on the default bench

struct LoRunCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int nth;
    int points;
    int rows;
    int areaStart; // the bytes the run may change
    int areaEnd;
    bool labAnalyzer;
    const char* firstRange;
    const char* lastRange;
};

using LoLeakageRuns = ReceiverBenchCases<LoRunCase>;

TEST_P(LoLeakageRuns, PassSeeingTheLoWithTheRecordAreaFilled)
{
    const LoRunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className, c.nth);
    ASSERT_NE(test, nullptr);
    const QByteArray before = run->record().bytes();
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("Fail")).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), c.points);
    const QStringList lines = run->output(test);
    ASSERT_EQ(lines.size(), c.points);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Frequency ")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Pass")));
    for (int i = 0; i < test->testPoints.size(); ++i) {
        const TestPoint& p = test->testPoints[i];
        if (i > 0)
            ASSERT_GT(p.frequency, test->testPoints[i - 1].frequency);
        EXPECT_FALSE(p.uses_min);
        EXPECT_TRUE(p.uses_max);
        // The analyzer found the LO, not its own floor.
        EXPECT_NEAR(p.actual_val, seenLo(c.labAnalyzer, p.min_val), 1.0) << p.frequency;
    }

    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows.first().first(), QLatin1String(c.firstRange));
    EXPECT_EQ(rows.last().first(), QLatin1String(c.lastRange));

    // The file is the record; the run changed only its own entries.
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    ASSERT_EQ(file.size(), before.size());
    int first = -1;
    int last = -1;
    for (int i = 0; i < file.size(); ++i) {
        if (file[i] != before[i]) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    EXPECT_GE(first, c.areaStart);
    EXPECT_LE(last, c.areaEnd - 1);
    const RizovOziData& record = run->record();
    const RizovOziSection section = record.section("LO Leakage");
    if (c.kind != DeviceName::QDX7800) {
        EXPECT_EQ(record.sectionOffset(section) + record.sectionValueCount(section) * 8,
                  c.areaEnd);
    }
    EXPECT_EQ(recordDouble(file, c.areaStart), test->testPoints.first().frequency);
    EXPECT_EQ(recordDouble(file, c.areaStart + 8), test->testPoints.first().actual_val);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LoLeakageRuns,
    ::testing::Values(LoRunCase{"QDX_channel_index_2", DeviceName::QDX7800,
                                "TestLOLeakage_QDX7800", 2, 510, 31, 350496, 358656, false,
                                "312.50 - 750.00", "19300.00 - 20000.00"},
                      LoRunCase{"MZ700B", DeviceName::MZ700B, "TestLOLeakage_MZ700", 0, 127, 31,
                                127104, 129136, true, "312.50 - 750.00", "19300.00 - 20000.00"},
                      LoRunCase{"NV290", DeviceName::NV290, "TestLOLeakage_NV290", 0, 92, 24,
                                68960 - 92 * 16, 68960, true, "312.50 - 750.00",
                                "13900.00 - 14900.00"},
                      LoRunCase{"MZ860B", DeviceName::MZ860B, "TestLOLeakage_MZ860", 0, 277, 277,
                                280152 - 277 * 16, 280152, true, "312.50", "43437.50"},
                      LoRunCase{"MZ860C_option", DeviceName::MZ860COptIF, "TestLOLeakage_MZ860",
                                0, 260, 260, 280152 - 277 * 16, 280152, true, "312.50",
                                "40781.25"}),
    caseName<LoRunCase>);

TEST_F(ReceiverBench, TheMz860OptionRepeatsItsLastLoEntry)
{
    const auto run = suite(DeviceName::MZ860BOptIF);
    ASSERT_TRUE(run->run(run->test("TestLOLeakage_MZ860")));
    const QByteArray file = run->resultsFile();
    constexpr int kArea = 280152 - 277 * 16;
    const QByteArray last = file.mid(kArea + 259 * 16, 16);
    EXPECT_EQ(recordDouble(last, 0), 40781.25e6);
    for (int i = 260; i < 277; ++i)
        ASSERT_EQ(file.mid(kArea + i * 16, 16), last) << i;
}

// After every QDX7800 step its acquisition is stopped: no LO is left on the bench when the step's
// line comes out, nor after the run.
TEST_F(ReceiverBench, EveryQdxStepLeavesNoLoOnTheBench)
{
    const auto run = suite(DeviceName::QDX7800);
    CalTest* test = run->test("TestLOLeakage_QDX7800", 3);
    std::atomic<int> steps{0};
    std::atomic<int> leftOn{0};
    QObject::connect(
        test, &CalTest::addText, test,
        [&] {
            ++steps;
            if (SimBench::instance().source(SimBench::loSourceId(kQdxUnit)).has_value())
                ++leftOn;
        },
        Qt::DirectConnection);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(steps.load(), 510);
    EXPECT_EQ(leftOn.load(), 0);
    EXPECT_FALSE(SimBench::instance().source(SimBench::loSourceId(kQdxUnit)).has_value());
}

// --- Limits and production

struct LoLimitCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int step;
    int limit; // the index of the limit the step takes
};

using LoLeakageLimits = ReceiverBenchCases<LoLimitCase>;

TEST_P(LoLeakageLimits, EachStepTakesTheLimitOfItsBand)
{
    const LoLimitCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    test->limits = {-80.0, -79.0, -78.0, -77.0};
    test->limits.resize(test->nLimits);
    ASSERT_TRUE(run->run(test));
    ASSERT_GT(test->testPoints.size(), c.step);
    EXPECT_EQ(test->testPoints[c.step].max_val, test->limits[c.limit]);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LoLeakageLimits,
    ::testing::Values(
        LoLimitCase{"QDX_126_below_5GHz", DeviceName::QDX7800, "TestLOLeakage_QDX7800", 126, 0},
        LoLimitCase{"QDX_127", DeviceName::QDX7800, "TestLOLeakage_QDX7800", 127, 1},
        LoLimitCase{"QDX_305", DeviceName::QDX7800, "TestLOLeakage_QDX7800", 305, 1},
        LoLimitCase{"QDX_306_from_12GHz", DeviceName::QDX7800, "TestLOLeakage_QDX7800", 306, 2},
        LoLimitCase{"MZ700_29", DeviceName::MZ700A, "TestLOLeakage_MZ700", 29, 0},
        LoLimitCase{"MZ700_30_at_5GHz", DeviceName::MZ700A, "TestLOLeakage_MZ700", 30, 1},
        LoLimitCase{"MZ700_61", DeviceName::MZ700A, "TestLOLeakage_MZ700", 61, 1},
        LoLimitCase{"MZ700_62_at_10GHz", DeviceName::MZ700A, "TestLOLeakage_MZ700", 62, 2},
        LoLimitCase{"MZ700_126_at_20GHz", DeviceName::MZ700A, "TestLOLeakage_MZ700", 126, 3},
        LoLimitCase{"NV290_29_LO_4915MHz", DeviceName::NV290, "TestLOLeakage_NV290", 29, 0},
        LoLimitCase{"NV290_30_LO_5069MHz", DeviceName::NV290, "TestLOLeakage_NV290", 30, 1},
        LoLimitCase{"NV290_91_last", DeviceName::NV290, "TestLOLeakage_NV290", 91, 3},
        LoLimitCase{"MZ860_36", DeviceName::MZ860B, "TestLOLeakage_MZ860", 36, 0},
        LoLimitCase{"MZ860_37_from_6GHz", DeviceName::MZ860B, "TestLOLeakage_MZ860", 37, 1},
        LoLimitCase{"MZ860_152_from_24GHz", DeviceName::MZ860B, "TestLOLeakage_MZ860", 152, 2}),
    caseName<LoLimitCase>);

// A level equal to its limit fails: the run again with every limit at the first run's highest
// level (the bench's noise starts afresh with each reset, so the second run reads the same).
TEST_F(ReceiverBench, ALoLevelEqualToItsLimitFails)
{
    double highest = -1000.0;
    {
        const auto run = suite(DeviceName::NV290);
        CalTest* test = run->test("TestLOLeakage_NV290");
        ASSERT_TRUE(run->run(test));
        for (const TestPoint& p : test->testPoints)
            highest = std::max(highest, p.actual_val);
    }
    const auto run = suite(DeviceName::NV290);
    CalTest* test = run->test("TestLOLeakage_NV290");
    test->limits = QVector<double>(test->nLimits, highest);
    ASSERT_TRUE(run->run(test));
    EXPECT_GE(failedPoints(test), 1);
    for (const TestPoint& p : test->testPoints)
        EXPECT_EQ(p.pass, p.actual_val < highest);
}

struct LoProductionCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    double production; // of a file limit of -70
};

using LoLeakageProduction = ReceiverBenchCases<LoProductionCase>;

TEST_P(LoLeakageProduction, TakesTheClassLimitRule)
{
    const LoProductionCase& c = GetParam();
    const auto run = suite(c.kind, true);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(loadEvenLimits(test, QStringLiteral("lo_leakage"), -70.0));
    for (double limit : test->limits)
        EXPECT_EQ(limit, c.production);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LoLeakageProduction,
    ::testing::Values(
        LoProductionCase{"QDX_file", DeviceName::QDX7800, "TestLOLeakage_QDX7800", -70.0},
        LoProductionCase{"MZ700", DeviceName::MZ700A, "TestLOLeakage_MZ700", -71.0},
        LoProductionCase{"NV290", DeviceName::NV290, "TestLOLeakage_NV290", -71.0},
        LoProductionCase{"MZ860", DeviceName::MZ860B, "TestLOLeakage_MZ860", -71.0}),
    caseName<LoProductionCase>);

// --- Faults

struct LoFaultCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* family;
    int firstFailed; // the steps whose LO lies from 5.01 to 9.99 GHz
    int lastFailed;
    bool labAnalyzer;
};

using LoLeakageFaults = ReceiverBenchCases<LoFaultCase>;

// The LO 50 dB stronger from 5.01 to 9.99 GHz of its own frequency fails exactly those steps.
TEST_P(LoLeakageFaults, AStrongerLoFailsExactlyItsSteps)
{
    const LoFaultCase& c = GetParam();
    const auto run = suite(c.kind);
    vtsim::Fault f;
    f.name = "loLeakage";
    f.target = c.family;
    f.value = 50.0;
    f.minHz = 5.01e9;
    f.maxHz = 9.99e9;
    SimBench::instance().setFault(f);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(failedPoints(test), c.lastFailed - c.firstFailed + 1);
    for (int i = 0; i < test->testPoints.size(); ++i) {
        const TestPoint& p = test->testPoints[i];
        const bool inBand = i >= c.firstFailed && i <= c.lastFailed;
        EXPECT_EQ(p.pass, !inBand) << i;
        if (inBand)
            EXPECT_NEAR(p.actual_val, seenLo(c.labAnalyzer, p.min_val) + 50.0, 1.0) << i;
    }
}

// A reading that is no level (the MZ's failed sweep, the lab analyzer's reply that does not
// parse) fails its point, and each report range shows such a point.
TEST_P(LoLeakageFaults, AFailedReadingFailsItsPointAndItsRange)
{
    const LoFaultCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    if (c.labAnalyzer) {
        SimBench::instance().setFault("garble", "GPIB0::18::INSTR");
    } else {
        vtsim::Fault f;
        f.name = "status";
        f.target = "MZ";
        f.function = "mzGetSweep";
        f.value = -4; // an error status: the sweep gives no trace
        SimBench::instance().setFault(f);
    }
    ASSERT_TRUE(run->run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(failedPoints(test), test->testPoints.size());
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_FALSE(rows.isEmpty());
    for (const QStringList& row : rows)
        EXPECT_EQ(row.last(), QStringLiteral("Fail")) << row.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LoLeakageFaults,
    ::testing::Values(LoFaultCase{"QDX", DeviceName::QDX7800, "TestLOLeakage_QDX7800", "QDX", 127,
                                  253, false},
                      LoFaultCase{"MZ700", DeviceName::MZ700A, "TestLOLeakage_MZ700", "MZ", 30, 61,
                                  true},
                      LoFaultCase{"NV290", DeviceName::NV290, "TestLOLeakage_NV290", "NV", 30, 62,
                                  true},
                      LoFaultCase{"MZ860", DeviceName::MZ860B, "TestLOLeakage_MZ860", "MZ", 30, 61,
                                  true}),
    caseName<LoFaultCase>);

// --- Aborts keep the last run

struct LoAbortCase
{
    const char* what;
    DeviceName kind;
    const char* className;
};

using LoLeakageAborts = ReceiverBenchCases<LoAbortCase>;

TEST_P(LoLeakageAborts, KeepTheLastRunAndLeaveTheUnitStopped)
{
    const LoAbortCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    expectAbortKeeps(*run, test, keptRun(*run, test), 20);
    if (c.kind == DeviceName::QDX7800) {
        const std::vector<std::string> sent = SimBench::instance().commands(kQdxUnit);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), "qdxAbort");
        EXPECT_FALSE(SimBench::instance().source(SimBench::loSourceId(kQdxUnit)).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LoLeakageAborts,
    ::testing::Values(LoAbortCase{"QDX", DeviceName::QDX7800, "TestLOLeakage_QDX7800"},
                      LoAbortCase{"MZ700", DeviceName::MZ700A, "TestLOLeakage_MZ700"},
                      LoAbortCase{"NV290", DeviceName::NV290, "TestLOLeakage_NV290"},
                      LoAbortCase{"MZ860", DeviceName::MZ860B, "TestLOLeakage_MZ860"}),
    caseName<LoAbortCase>);

} // namespace
