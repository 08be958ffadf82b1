// The KR80 DANL and residuals tests run as the program runs them: the bands and points on the
// default bench, a raised floor and residual signals that fail exactly their points, the KR80C's
// residual limit by serial, production limits, aborts, and the low-band median rule on its own.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/KrDanlTest.h"
#include "suites/analyzers/KrResidualsTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>

namespace {

using vtsim::SimBench;

class KrNoiseFloor : public SuiteBenchTest
{
protected:
    // The built-in bench with one residual signal on the unit of that model.
    static bool loadWithResidual(const char* model, double frequencyHz, double levelDbm,
                                 double serial = 0.0)
    {
        return SuiteRun::loadBuiltInBenchWith(
            QStringLiteral("KR"), QLatin1String(model), [=](QJsonObject& unit) {
                QJsonObject receiver = unit.value(QStringLiteral("receiver")).toObject();
                QJsonObject residual;
                residual.insert(QStringLiteral("frequencyHz"), frequencyHz);
                residual.insert(QStringLiteral("levelDbm"), levelDbm);
                receiver.insert(QStringLiteral("residuals"), QJsonArray{residual});
                unit.insert(QStringLiteral("receiver"), receiver);
                if (serial > 0.0)
                    unit.insert(QStringLiteral("serial"), serial);
            });
    }

    static QStringList failedRanges(const QVector<QStringList>& rows)
    {
        QStringList failed;
        for (const QStringList& row : rows) {
            if (row.last() == QLatin1String("Fail"))
                failed.append(row.first());
        }
        return failed;
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct KrDanlCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int points;
    const char* firstRange;
    const char* highBandStart;
};

class KrDanlRuns : public KrNoiseFloor, public ::testing::WithParamInterface<KrDanlCase>
{
};

TEST_P(KrDanlRuns, PassOnTheDefaultBench)
{
    const KrDanlCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(dynamic_cast<KrDanlTest*>(test), nullptr);
    EXPECT_EQ(test->name, QStringLiteral("DANL"));
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), c.points);
    const QStringList lines = run.output(test).filter(QStringLiteral("Range "));
    ASSERT_EQ(lines.size(), c.points);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Range ") + QLatin1String(c.firstRange) +
                                         QStringLiteral(" MHz Reading ")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" dBm/Hz Pass")));

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), c.points);
    EXPECT_EQ(rows.first().first(), QLatin1String(c.firstRange));
    EXPECT_EQ(rows[c.points - 12].first(), QLatin1String(c.highBandStart));
    EXPECT_EQ(rows.last().first(), QStringLiteral("5500.00 - 6000.00"));
    for (int i = 0; i < c.points; ++i) {
        const TestPoint& p = test->testPoints[i];
        // Frequencies in MHz, inside the band they stand for (Hz).
        EXPECT_GE(p.frequency * 1e6, p.range.lo - 1e3) << i;
        EXPECT_LE(p.frequency * 1e6, p.range.hi + 1e3) << i;
        EXPECT_TRUE(p.uses_max);
        EXPECT_FALSE(p.uses_min);
        EXPECT_GT(p.max_val, p.actual_val) << i;
        EXPECT_LT(p.actual_val, -140.0) << i;
    }
    // The sloped limit of the C and D high sub-bands: base + 1.1 dB per GHz of the reading.
    if (c.kind != DeviceName::KR80A) {
        const TestPoint& p = test->testPoints.last();
        EXPECT_NEAR(p.max_val, test->limits[2] + 1.1 * p.frequency / 1e3, 1e-9);
    }
}

// A floor raised 30 dB from 2.6 to 2.9 GHz fails the 2.5-3 GHz sub-band and nothing else.
TEST_P(KrDanlRuns, RaisedFloorFailsItsSubBandOnly)
{
    const KrDanlCase& c = GetParam();
    SuiteRun run(c.kind);
    vtsim::Fault floor;
    floor.name = "danl";
    floor.target = "KR";
    floor.value = 30.0;
    floor.minHz = 2.6e9;
    floor.maxHz = 2.9e9;
    SimBench::instance().setFault(floor);
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(failedRanges(run.reportRows(test)), QStringList{"2500.00 - 3000.00"});
}

INSTANTIATE_TEST_SUITE_P(Classes, KrDanlRuns,
                         ::testing::Values(KrDanlCase{"KR80A", DeviceName::KR80A, "TestDANL_KR80A",
                                                      18, "0.01 - 0.10", "10.00 - 500.00"},
                                           KrDanlCase{"KR80C", DeviceName::KR80C, "TestDANL_KR80C",
                                                      14, "0.01 - 0.50", "10.00 - 500.00"},
                                           KrDanlCase{"KR80D", DeviceName::KR80D, "TestDANL_KR80D",
                                                      14, "0.01 - 0.50", "30.00 - 500.00"}),
                         caseName<KrDanlCase>);

TEST_F(KrNoiseFloor, MissingListIsTheDutOnly)
{
    for (const auto& [kind, className] :
         {std::pair<DeviceName, const char*>{DeviceName::KR80A, "TestDANL_KR80A"},
          {DeviceName::KR80C, "TestResiduals_KR80C"},
          {DeviceName::KR80D, "TestResiduals_KR80D"}}) {
        EXPECT_EQ(BareSession(kind).missing(className), QStringLiteral("Missing DUT\n"))
            << className;
    }
}

TEST_F(KrNoiseFloor, ProductionLimitsOneDbLowerOnCAndD)
{
    const struct
    {
        DeviceName kind;
        const char* className;
        double first;
    } cases[] = {
        {DeviceName::KR80A, "TestDANL_KR80A", -120.0},
        {DeviceName::KR80C, "TestDANL_KR80C", -126.0},
        {DeviceName::KR80D, "TestDANL_KR80D", -126.0},
        {DeviceName::KR80A, "TestResiduals_KR80A", -90.0},
        {DeviceName::KR80C, "TestResiduals_KR80C", -101.0},
        {DeviceName::KR80D, "TestResiduals_KR80D", -96.0},
    };
    for (const auto& c : cases) {
        SuiteRun run(c.kind, true);
        CalTest* test = run.test(c.className);
        ASSERT_NE(test, nullptr);
        ASSERT_FALSE(test->limits.isEmpty());
        EXPECT_DOUBLE_EQ(test->limits.first(), c.first) << c.className;
    }
}

// Abort in the KR80A's low bands: the previous run's points stay and nothing is finished.
TEST_F(KrNoiseFloor, KR80AAbortKeepsThePreviousPoints)
{
    SuiteRun run(DeviceName::KR80A);
    CalTest* test = run.test("TestDANL_KR80A");
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> before = test->testPoints;
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    ASSERT_TRUE(run.abortWhen(test, [&] { return run.output(test).size() > before.size(); }));
    EXPECT_FALSE(finished);
    ASSERT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(test->testPoints.last().actual_val, before.last().actual_val);
}

// The KR80C looks at an abort only in its lowest band: pressed in the high band, the run
// completes and its result stands.
TEST_F(KrNoiseFloor, KR80CAbortInTheHighBandCompletes)
{
    SuiteRun run(DeviceName::KR80C);
    CalTest* test = run.test("TestDANL_KR80C");
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    run.abortWhen(test,
                  [&] { return run.output(test).filter(QStringLiteral("Range ")).size() >= 2; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(test->testPoints.size(), 14);
}

TEST_F(KrNoiseFloor, ResidualsPassOnTheDefaultBench)
{
    for (const auto& [kind, className] :
         {std::pair<DeviceName, const char*>{DeviceName::KR80A, "TestResiduals_KR80A"},
          {DeviceName::KR80C, "TestResiduals_KR80C"},
          {DeviceName::KR80D, "TestResiduals_KR80D"}}) {
        SimBench::instance().reset();
        SuiteRun run(kind);
        CalTest* test = run.test(className);
        ASSERT_NE(dynamic_cast<KrResidualsTest*>(test), nullptr) << className;
        EXPECT_EQ(test->name, QStringLiteral("Residuals"));
        ASSERT_TRUE(run.run(test)) << className;
        EXPECT_TRUE(test->passed) << className;
        ASSERT_EQ(test->testPoints.size(), 1);
        EXPECT_EQ(run.output(test).last().section(QLatin1Char(' '), -1), QStringLiteral("Pass"));
        EXPECT_EQ(run.reportRows(test).size(), 1);
    }
}

// A -80 dBm residual at 2.5 GHz fails, placed where it is: the KR80A by its 2 GHz sweeps, the
// KR80D by its position among the joined 50 MHz sweeps.
TEST_F(KrNoiseFloor, ResidualAt2500MHzFailsWhereItIs)
{
    ASSERT_TRUE(loadWithResidual("KR80A", 2.5e9, -80.0));
    {
        SuiteRun run(DeviceName::KR80A);
        CalTest* test = run.test("TestResiduals_KR80A");
        ASSERT_TRUE(run.run(test));
        EXPECT_FALSE(test->passed);
        EXPECT_EQ(run.output(test).last(), QStringLiteral("Fail"));
        EXPECT_EQ(run.reportRows(test).first().first(), QStringLiteral("2500.00"));
        EXPECT_NEAR(test->testPoints.first().actual_val, -80.0, 1.0);
    }
    ASSERT_TRUE(loadWithResidual("KR80D", 2.5e9, -80.0));
    {
        SuiteRun run(DeviceName::KR80D);
        CalTest* test = run.test("TestResiduals_KR80D");
        ASSERT_TRUE(run.run(test));
        EXPECT_FALSE(test->passed);
        const double bin = 6e9 / 24.6e6;
        EXPECT_NEAR(test->testPoints.first().frequency, 2499999805.0, 1.5 * bin);
        EXPECT_TRUE(run.output(test).last().endsWith(QStringLiteral(" dBm Fail")));
    }
}

// The KR80C's limit by serial: -95 dBm fails a normal unit and passes one of a listed range.
TEST_F(KrNoiseFloor, KR80CResidualLimitBySerial)
{
    for (const auto& [serial, pass] : {std::pair<double, bool>{80110, false}, {41190001, true}}) {
        ASSERT_TRUE(loadWithResidual("KR80C", 2.5e9, -95.0, serial));
        SuiteRun run(DeviceName::KR80C);
        CalTest* test = run.test("TestResiduals_KR80C");
        ASSERT_TRUE(run.run(test));
        EXPECT_EQ(test->passed, pass) << serial;
        EXPECT_NEAR(test->testPoints.first().actual_val, -95.0, 1.0);
    }
}

TEST(KrResidualSerials, ListedRangesUseTheSecondLimit)
{
    const struct
    {
        int serial;
        int index;
    } cases[] = {{41190000, 1}, {41199999, 1}, {41500001, 1}, {42260001, 1}, {42960001, 1},
                 {41200000, 0}, {41189999, 0}, {80231, 0},    {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KrResidualsTest::limitIndexForSerial(c.serial), c.index) << c.serial;
}

// The low-band rule: groups of G bins, the median at n/2 by level, the highest median; a short
// last group; no bins or no level reads nothing.
TEST(KrDanlGroups, HighestMedianOfTheGroups)
{
    bool aborted = false;
    // Two groups of 4 and a last group of 1: medians -95 (index 2 of sorted), -90, -80.
    const std::vector<double> levels = {-100, -90, -95, -99, -90, -91, -89, -92, -80};
    KrDanlTest::Reading r = KrDanlTest::highestGroupMedian(levels, 1000.0, 10.0, 4, {}, &aborted);
    EXPECT_TRUE(r.valid);
    EXPECT_DOUBLE_EQ(r.level, -80.0);
    EXPECT_DOUBLE_EQ(r.frequency, 1080.0);
    // An equal later median does not replace the first.
    r = KrDanlTest::highestGroupMedian({-90, -90, -90, -90}, 0.0, 1.0, 2, {}, &aborted);
    EXPECT_DOUBLE_EQ(r.frequency, 1.0);
    EXPECT_FALSE(KrDanlTest::highestGroupMedian({}, 0.0, 1.0, 100, {}, &aborted).valid);
    EXPECT_FALSE(
        KrDanlTest::highestGroupMedian({-1000.0, -1000.0}, 0.0, 1.0, 100, {}, &aborted).valid);
    // The abort poll before each group ends the walk.
    int polls = 0;
    KrDanlTest::highestGroupMedian(
        levels, 0.0, 1.0, 4, [&polls] { return ++polls == 2; }, &aborted);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(polls, 2);
}

} // namespace
