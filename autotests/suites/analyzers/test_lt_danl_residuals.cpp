// The LT DANL and residuals tests run as the program runs them: bands, points, lines and report
// rows on the default bench, a raised floor and residual signals that fail exactly their points,
// sweeps without data, production limits, aborts, and the group-median rule on its own.
#include "AbortedAtLine.h"
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/LtDanlTest.h"
#include "suites/analyzers/LtResidualsTest.h"
#include "suites/analyzers/TestDANL_LT12A.h"
#include "suites/analyzers/TestDANL_LT390B.h"
#include "suites/analyzers/TestResiduals_LT12A.h"
#include "suites/analyzers/TestResiduals_LT390B.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QJsonArray>

namespace {

using vtsim::SimBench;

void ltFloorRaise(double db, double minHz, double maxHz)
{
    vtsim::Fault floor;
    floor.name = "danl";
    floor.target = "LT";
    floor.value = db;
    floor.minHz = minHz;
    floor.maxHz = maxHz;
    SimBench::instance().setFault(floor);
}

// ltInitiate refuses from its nth call on the unit (n from 1): no sweep starts after it.
void ltNoSweepFrom(const char* unit, long long nth)
{
    vtsim::Fault refuse;
    refuse.name = "status";
    refuse.function = "ltInitiate";
    refuse.target = unit;
    refuse.value = -1;
    refuse.afterCalls = nth - 1;
    SimBench::instance().setFault(refuse);
}

QStringList failedRanges(const QVector<QStringList>& rows)
{
    QStringList failed;
    for (const QStringList& row : rows) {
        if (row.last() == QLatin1String("Fail"))
            failed.append(row.first());
    }
    return failed;
}

class LtNoise : public SuiteBenchTest
{
protected:
    // A first run completes; a second, aborted after its nth line at full time scale, ends within
    // a second, keeps the first's points and does not finish.
    template <class T> void expectAbortKeepsPoints(DeviceName kind, int nth)
    {
        SuiteRun run(kind);
        Preferences prefs;
        AbortedAtLine<T> test(&run.session().bench, &prefs, nth);
        test.setupDutPort = QStringLiteral("@LT"); // as the session cables its own
        ASSERT_TRUE(run.run(&test));
        const QVector<TestPoint> before = test.testPoints;
        ASSERT_FALSE(before.isEmpty());
        bool finished = false;
        QObject::connect(&test, &CalTest::testJustFinished, [&finished] { finished = true; });
        const int lines = run.output(&test).size();
        test.armed = true;
        vtos::setTimeScale(1.0);
        double withinMs = 0.0;
        EXPECT_TRUE(run.abortWhen(
            &test, [&test, nth] { return test.lines >= nth; }, &withinMs));
        vtos::setTimeScale(0.0);
        EXPECT_LT(withinMs, 1000.0);
        EXPECT_FALSE(finished);
        // The run wrote no line after the one the abort came with.
        QStringList second = run.output(&test).mid(lines);
        second.removeAll(QStringLiteral("Test aborted"));
        EXPECT_EQ(second.size(), nth);
        ASSERT_EQ(test.testPoints.size(), before.size());
        EXPECT_EQ(test.testPoints.last().actual_val, before.last().actual_val);
    }

    // The built-in bench with one residual signal on the unit of that model.
    static bool loadWithResidual(const char* model, double frequencyHz, double levelDbm)
    {
        return SuiteRun::loadBuiltInBenchWith(
            QStringLiteral("LT"), QLatin1String(model), [=](QJsonObject& unit) {
                QJsonObject receiver = unit.value(QStringLiteral("receiver")).toObject();
                QJsonObject residual;
                residual.insert(QStringLiteral("frequencyHz"), frequencyHz);
                residual.insert(QStringLiteral("levelDbm"), levelDbm);
                receiver.insert(QStringLiteral("residuals"), QJsonArray{residual});
                unit.insert(QStringLiteral("receiver"), receiver);
            });
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct LtDanlCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* unit;
    int points;
    const char* firstLine; // its start
    const char* raisedRows; // failed by +20 dB at 5.61-5.89 GHz, or +45 dB at 3.4-4.3 GHz
};

class LtDanlRuns : public LtNoise, public ::testing::WithParamInterface<LtDanlCase>
{
protected:
    bool lt390() const { return GetParam().points == 142; }
};

TEST_P(LtDanlRuns, PassOnTheDefaultBench)
{
    const LtDanlCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(dynamic_cast<LtDanlTest*>(test), nullptr);
    EXPECT_EQ(test->name, QStringLiteral("DANL"));
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), c.points);
    const QStringList lines = run.output(test);
    ASSERT_EQ(lines.size(), c.points);
    EXPECT_TRUE(lines.first().startsWith(QLatin1String(c.firstLine))) << lines.first().toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral(" dBm/Hz Pass"))) << line.toStdString();
    for (const TestPoint& p : test->testPoints) {
        EXPECT_LT(p.actual_val, p.max_val);
        EXPECT_NEAR(p.actual_val, -158.0, 1.5) << p.range.lo;
        EXPECT_GE(p.frequency, p.range.lo);
        EXPECT_LE(p.frequency, p.range.hi);
    }
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), c.points);
    if (lt390()) {
        EXPECT_EQ(test->testPoints.first().max_val, -147.0);
        EXPECT_EQ(rows.first().first(), QStringLiteral("0.10 - 1.00"));
        EXPECT_EQ(rows.last().first(), QStringLiteral("12300.00 - 12400.00"));
        // Peak frequencies: five decimals up to 10 MHz, two above 1 GHz.
        EXPECT_EQ(rows.first().at(1).section(QLatin1Char('.'), 1).size(), 5);
        EXPECT_EQ(rows.last().at(1).section(QLatin1Char('.'), 1).size(), 2);
    } else {
        EXPECT_EQ(rows.first().first(), QStringLiteral("0.00001 - 0.00010"));
        EXPECT_EQ(rows.first().at(1), QStringLiteral("0.00006"));
        const bool b = c.points == 9;
        EXPECT_EQ(rows.at(1).first(), b ? QStringLiteral("0.00010 - 0.01000")
                                        : QStringLiteral("0.00010 - 0.00100"));
        EXPECT_EQ(rows.at(2).first(), b ? QStringLiteral("0.01 - 0.50") : QStringLiteral("0.00 - 10.00"));
        EXPECT_EQ(rows.at(2).at(1), QString::asprintf("%.2f", b ? 0.425 : 5.25));
    }
}

TEST_P(LtDanlRuns, RaisedFloorFailsExactlyItsRows)
{
    const LtDanlCase& c = GetParam();
    SuiteRun run(c.kind);
    if (lt390())
        ltFloorRaise(20.0, 5.61e9, 5.89e9);
    else
        ltFloorRaise(45.0, 3.4e9, 4.3e9);
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(failedRanges(run.reportRows(test)).join(QLatin1Char(',')),
              QLatin1String(c.raisedRows));
}

// From a later sweep on the unit starts none: those bands fail with "No sweep data", the run
// completes with every point.
TEST_P(LtDanlRuns, SweepsThatNeverStartFailTheirBands)
{
    const LtDanlCase& c = GetParam();
    SuiteRun run(c.kind);
    ltNoSweepFrom(c.unit, 8);
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), c.points);
    const QStringList lines = run.output(test);
    EXPECT_FALSE(lines.filter(QStringLiteral(" Pass")).isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("No sweep data"));
    EXPECT_TRUE(test->testPoints.first().pass);
    EXPECT_FALSE(test->testPoints.last().pass);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LtDanlRuns,
    ::testing::Values(
        LtDanlCase{"LT390A", DeviceName::LT390A, "TestDANL_LT390A", "LT:39017", 142,
                   "Range 0.10 - 1.00 MHz Reading ",
                   "5600.00 - 5700.00,5700.00 - 5800.00,5800.00 - 5900.00"},
        LtDanlCase{"LT390B", DeviceName::LT390B, "TestDANL_LT390B", "LT:39128", 142,
                   "Range 0.10 - 1.00 MHz Reading ",
                   "5600.00 - 5700.00,5700.00 - 5800.00,5800.00 - 5900.00"},
        LtDanlCase{"LT12A", DeviceName::LT12A, "TestDANL_LT12A", "LT:12045", 6,
                   "Range 0.01 - 0.10 kHz Reading ", "1000.00 - 4400.00"},
        LtDanlCase{"LT12B", DeviceName::LT12B, "TestDANL_LT12B", "LT:12156", 9,
                   "Range 0.01 - 0.10 kHz Reading ", "3300.00 - 4400.00"}),
    caseName<LtDanlCase>);

// The LT12 groups: the B class's third point stands for 10-500 kHz, the A class's for
// 1 kHz-10 MHz at its centre, read from the medians of all the sweeps of the group.
TEST_F(LtNoise, Lt12GroupPoints)
{
    {
        SuiteRun run(DeviceName::LT12B);
        CalTest* test = run.test("TestDANL_LT12B");
        ASSERT_TRUE(run.run(test));
        ASSERT_EQ(test->testPoints.size(), 9);
        EXPECT_TRUE(run.output(test).at(2).startsWith(
            QStringLiteral("Range 10.00 - 500.00 kHz Reading ")));
        const TestPoint& group = test->testPoints[2];
        EXPECT_DOUBLE_EQ(group.range.lo, 10e3);
        EXPECT_DOUBLE_EQ(group.range.hi, 500e3);
        EXPECT_DOUBLE_EQ(group.frequency, 425e3);
        EXPECT_EQ(group.max_val, test->limits[4]);
        EXPECT_EQ(test->testPoints[3].max_val, test->limits[5]);
    }
    {
        SuiteRun run(DeviceName::LT12A);
        CalTest* test = run.test("TestDANL_LT12A");
        ASSERT_TRUE(run.run(test));
        ASSERT_EQ(test->testPoints.size(), 6);
        const TestPoint& group = test->testPoints[2];
        EXPECT_DOUBLE_EQ(group.frequency, 5.25e6);
        EXPECT_DOUBLE_EQ(group.range.lo, 1e3);
        EXPECT_DOUBLE_EQ(group.range.hi, 10e6);
        EXPECT_EQ(group.max_val, -138.0);
        EXPECT_TRUE(run.output(test).at(2).startsWith(
            QStringLiteral("Range 1.00 - 10000.00 kHz Reading ")));
        const QVector<double> limits = {-123, -133, -138, -148, -138, -124};
        for (int i = 0; i < limits.size(); ++i)
            EXPECT_EQ(test->testPoints[i].max_val, limits[i]) << i;
    }
}

// An abort is looked at before each group of bins, in the A classes as in the B classes.
TEST_F(LtNoise, DanlAbortBeforeAGroupKeepsThePreviousPoints)
{
    expectAbortKeepsPoints<TestDANL_LT12A>(DeviceName::LT12A, 2);
    expectAbortKeepsPoints<TestDANL_LT390B>(DeviceName::LT390B, 40);
}

TEST_F(LtNoise, Lt390BandList)
{
    SuiteRun run(DeviceName::LT390A);
    auto* test = dynamic_cast<LtDanlTest*>(run.test("TestDANL_LT390A"));
    ASSERT_NE(test, nullptr);
    const std::vector<LtDanlTest::NoiseBand> bands = test->noiseBands();
    ASSERT_EQ(bands.size(), 142u);
    EXPECT_DOUBLE_EQ(bands[0].start, 100e3);
    EXPECT_DOUBLE_EQ(bands[1].start, 1e6);
    EXPECT_DOUBLE_EQ(bands[10].start, 10e6);
    EXPECT_DOUBLE_EQ(bands[19].start, 100e6);
    EXPECT_DOUBLE_EQ(bands.back().start, 12300e6);
    EXPECT_DOUBLE_EQ(bands.back().stop, 12400e6);
    for (size_t i = 1; i < bands.size(); ++i)
        EXPECT_DOUBLE_EQ(bands[i].start, bands[i - 1].stop);
    const std::pair<double, double> limitAt[] = {{5.4e9, -145}, {5.5e9, -149}, {7.9e9, -147},
                                                 {8e9, -134},   {11e9, -129},  {90e6, -151}};
    for (const auto& [start, limit] : limitAt) {
        const auto it = std::find_if(bands.begin(), bands.end(),
                                     [start = start](const auto& b) { return b.start == start; });
        ASSERT_NE(it, bands.end());
        EXPECT_EQ(it->limit, limit) << start;
    }
}

TEST_F(LtNoise, MissingListIsTheDutOnly)
{
    for (const auto& [kind, className] :
         {std::pair<DeviceName, const char*>{DeviceName::LT390A, "TestDANL_LT390A"},
          {DeviceName::LT12B, "TestDANL_LT12B"},
          {DeviceName::LT390B, "TestResiduals_LT390B"},
          {DeviceName::LT12A, "TestResiduals_LT12A"}}) {
        EXPECT_EQ(BareSession(kind).missing(className), QStringLiteral("Missing DUT\n"))
            << className;
    }
}

// Production: the B classes' file limits 1 dB lower (the LT390's first band stays -147), the A
// classes' fixed values as they are.
TEST_F(LtNoise, ProductionLimits)
{
    {
        SuiteRun run(DeviceName::LT390B, true);
        auto* test = dynamic_cast<LtDanlTest*>(run.test("TestDANL_LT390B"));
        EXPECT_DOUBLE_EQ(test->limits.first(), -130.0);
        EXPECT_EQ(test->noiseBands().front().limit, -147.0);
        EXPECT_EQ(test->noiseBands().back().limit, -130.0);
        EXPECT_DOUBLE_EQ(run.test("TestResiduals_LT390B")->limits.first(), -101.0);
    }
    {
        SuiteRun run(DeviceName::LT12B, true);
        EXPECT_DOUBLE_EQ(run.test("TestDANL_LT12B")->limits.first(), -124.0);
        EXPECT_DOUBLE_EQ(run.test("TestResiduals_LT12B")->limits.first(), -81.0);
    }
    {
        SuiteRun run(DeviceName::LT390A, true);
        auto* test = dynamic_cast<LtDanlTest*>(run.test("TestDANL_LT390A"));
        EXPECT_DOUBLE_EQ(test->limits.first(), -129.0);
        EXPECT_EQ(test->noiseBands().back().limit, -129.0);
        EXPECT_DOUBLE_EQ(run.test("TestResiduals_LT390A")->limits.first(), -100.0);
    }
}

// The group rule: medians at index count/2 by level, the highest kept across traces, the first
// of equal ones; a trace under the group size is one group; the poll before each group.
TEST(LtDanlGroups, NarrowWindowStaysInsideTheBand)
{
    const LtDanlTest::NoiseBand band{1e9, 1.1e9, -130.0};
    using Window = std::pair<double, double>;
    EXPECT_EQ(LtDanlTest::narrowWindow(band, 1.05e9), Window(1.05e9, 100e3));
    EXPECT_EQ(LtDanlTest::narrowWindow(band, 1e9 + 20e3), Window(1e9 + 20e3, 40e3));
    EXPECT_EQ(LtDanlTest::narrowWindow(band, 1.1e9 - 30e3), Window(1.1e9 - 30e3, 60e3));
    // A median on an edge: 2 kHz against it, inside the band.
    EXPECT_EQ(LtDanlTest::narrowWindow(band, 1e9), Window(1e9 + 1e3, 2e3));
    EXPECT_EQ(LtDanlTest::narrowWindow(band, 1.1e9), Window(1.1e9 - 1e3, 2e3));
}

TEST(LtDanlGroups, HighestMedianAcrossTraces)
{
    LtDanlTest::Median highest;
    const std::vector<double> levels = {-100, -90, -95, -99, -90, -91, -89, -92, -80};
    ASSERT_TRUE(LtDanlTest::addGroupMedians(levels, 1000.0, 10.0, 4, {}, highest));
    EXPECT_DOUBLE_EQ(highest.level, -80.0);
    EXPECT_DOUBLE_EQ(highest.frequency, 1080.0);
    // A later trace's equal median does not replace it, a higher one does.
    ASSERT_TRUE(LtDanlTest::addGroupMedians({-80, -80}, 0.0, 1.0, 2, {}, highest));
    EXPECT_DOUBLE_EQ(highest.frequency, 1080.0);
    ASSERT_TRUE(LtDanlTest::addGroupMedians({-70, -79, -60}, 0.0, 1.0, 0, {}, highest));
    EXPECT_DOUBLE_EQ(highest.level, -70.0);
    EXPECT_DOUBLE_EQ(highest.frequency, 0.0);
    int polls = 0;
    EXPECT_FALSE(LtDanlTest::addGroupMedians(
        levels, 0.0, 1.0, 4, [&polls] { return ++polls == 2; }, highest));
    EXPECT_EQ(polls, 2);
}

// --- Residuals

struct LtResidualsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* unit;
};

class LtResidualsRuns : public LtNoise, public ::testing::WithParamInterface<LtResidualsCase>
{
protected:
    bool lt390() const { return GetParam().kind == DeviceName::LT390A ||
                                GetParam().kind == DeviceName::LT390B; }
};

TEST_P(LtResidualsRuns, PassOnTheDefaultBench)
{
    const LtResidualsCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(dynamic_cast<LtResidualsTest*>(test), nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Residuals"));
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    const QStringList lines = run.output(test);
    EXPECT_EQ(lines.size(), lt390() ? 124 : 14);
    EXPECT_EQ(lines.filter(QStringLiteral(" - Pass")).size(), lines.size());
    const QVector<QStringList> rows = run.reportRows(test);
    if (lt390()) {
        // Each line names where its step's strongest bin lies, within 5 kHz of the centre (then rounded).
        EXPECT_NEAR(lines.first().section(QLatin1Char(' '), 0, 0).toDouble(), 0.11, 0.0101);
        EXPECT_NEAR(lines.last().section(QLatin1Char(' '), 0, 0).toDouble(), 12300.11, 0.0101);
        ASSERT_EQ(test->testPoints.size(), 4);
        ASSERT_EQ(rows.size(), 4);
        const QStringList ranges = {"0.10 - 10.00", "10.00 - 8000.00", "8000.00 - 11000.00",
                                    "11000.00 - 12400.00"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rows[i].first(), ranges[i]);
        EXPECT_NEAR(test->testPoints.first().frequency, 0.11e6, 10e3);
    } else {
        ASSERT_EQ(test->testPoints.size(), 1);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().size(), 4);
    }
    for (const TestPoint& p : test->testPoints) {
        EXPECT_TRUE(p.uses_max);
        EXPECT_FALSE(p.uses_min);
        EXPECT_LT(p.actual_val, p.max_val);
        EXPECT_GT(p.actual_val, -200.0);
    }
}

// Steps without data fail their bands' points with "No sweep data"; the run completes.
TEST_P(LtResidualsRuns, SweepsThatNeverStartFailTheirBands)
{
    const LtResidualsCase& c = GetParam();
    SuiteRun run(c.kind);
    ltNoSweepFrom(c.unit, 40);
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    const QStringList lines = run.output(test);
    EXPECT_FALSE(lines.filter(QStringLiteral("No sweep data")).isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("No sweep data"));
    // The LT12's lines from there on judge no reading.
    if (!lt390()) {
        EXPECT_TRUE(lines.contains(QStringLiteral("-1000.00 - Fail")));
    }
    EXPECT_FALSE(test->testPoints.last().pass);
    if (lt390()) {
        EXPECT_TRUE(test->testPoints.first().pass);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LtResidualsRuns,
    ::testing::Values(
        LtResidualsCase{"LT390A", DeviceName::LT390A, "TestResiduals_LT390A", "LT:39017"},
        LtResidualsCase{"LT390B", DeviceName::LT390B, "TestResiduals_LT390B", "LT:39128"},
        LtResidualsCase{"LT12A", DeviceName::LT12A, "TestResiduals_LT12A", "LT:12045"},
        LtResidualsCase{"LT12B", DeviceName::LT12B, "TestResiduals_LT12B", "LT:12156"}),
    caseName<LtResidualsCase>);

// The LT390's band of a step is its centre's: -90 dBm at 7900.11 MHz fails band 1 (-93), at
// 8000.11 MHz it passes band 2 (-82).
TEST_F(LtNoise, Lt390ResidualBandByStepCentre)
{
    for (const char* model : {"LT390A", "LT390B"}) {
        const QString className = QStringLiteral("TestResiduals_") + QLatin1String(model);
        const DeviceName kind = QLatin1String(model) == QLatin1String("LT390A")
                                    ? DeviceName::LT390A
                                    : DeviceName::LT390B;
        ASSERT_TRUE(loadWithResidual(model, 7900.11e6, -90.0));
        {
            SuiteRun run(kind);
            CalTest* test = run.test(className.toLatin1().constData());
            ASSERT_TRUE(run.run(test));
            EXPECT_FALSE(test->passed);
            const QStringList line = run.output(test).filter(QStringLiteral("7900.11 MHz: "));
            ASSERT_EQ(line.size(), 1);
            EXPECT_TRUE(line.first().endsWith(QStringLiteral(" - Fail"))) << line.first().toStdString();
            EXPECT_NEAR(line.first().section(QLatin1Char(' '), 2, 2).toDouble(), -90.0, 0.5);
            EXPECT_EQ(failedRanges(run.reportRows(test)), QStringList{"10.00 - 8000.00"});
            EXPECT_EQ(run.reportRows(test).at(1).at(1), QStringLiteral("7900.11"));
        }
        ASSERT_TRUE(loadWithResidual(model, 8000.11e6, -90.0));
        {
            SuiteRun run(kind);
            CalTest* test = run.test(className.toLatin1().constData());
            ASSERT_TRUE(run.run(test));
            EXPECT_TRUE(test->passed) << model;
            EXPECT_NEAR(test->testPoints.at(2).actual_val, -90.0, 0.5);
            EXPECT_EQ(test->testPoints.at(2).max_val, -82.0);
        }
    }
}

// -70 dBm at 1450 MHz lies past the last line: all fourteen lines pass, the point fails.
TEST_F(LtNoise, Lt12ResidualPastTheLastLineFailsThePoint)
{
    for (const auto& [model, kind] : {std::pair<const char*, DeviceName>{"LT12A", DeviceName::LT12A},
                                      {"LT12B", DeviceName::LT12B}}) {
        ASSERT_TRUE(loadWithResidual(model, 1450e6, -70.0));
        SuiteRun run(kind);
        CalTest* test = run.test((QStringLiteral("TestResiduals_") + QLatin1String(model))
                                     .toLatin1()
                                     .constData());
        ASSERT_TRUE(run.run(test));
        const QStringList lines = run.output(test);
        EXPECT_EQ(lines.size(), 14);
        EXPECT_EQ(lines.filter(QStringLiteral(" - Pass")).size(), 14) << model;
        ASSERT_EQ(test->testPoints.size(), 1);
        EXPECT_FALSE(test->passed);
        EXPECT_NEAR(test->testPoints.first().frequency, 1450e6, 10e3);
        EXPECT_NEAR(test->testPoints.first().actual_val, -70.0, 0.5);
    }
}

// An abort is looked at before each step, in the A classes as in the B classes.
TEST_F(LtNoise, ResidualsAbortBeforeAStepKeepsThePreviousPoints)
{
    expectAbortKeepsPoints<TestResiduals_LT12A>(DeviceName::LT12A, 3);
    expectAbortKeepsPoints<TestResiduals_LT390B>(DeviceName::LT390B, 5);
}

// A stored session may hold more LT390 residual points than bands: those rows have no range.
TEST_F(LtNoise, Lt390ResidualRowsPastFourHaveNoRange)
{
    SuiteRun run(DeviceName::LT390B);
    CalTest* test = run.test("TestResiduals_LT390B");
    test->testPoints = QVector<TestPoint>(5);
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[3].first(), QStringLiteral("11000.00 - 12400.00"));
    EXPECT_EQ(rows[4].first(), QString());
}

} // namespace
