// The KR80 LO leakage tests run as the program runs them: the unit's LO, put out of its input
// by the stand-in at the IF offset of the tuned frequency, read by the lab analyzer over four
// ranges; a stronger LO fails exactly its point; the KR80C's revision moves its low offset; an
// abort lets the run measure on and keeps the previous points.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/KrLoLeakageTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <tuple>
#include <vector>

namespace {

using vtsim::SimBench;

constexpr const char* kLabAnalyzer = "GPIB0::18::INSTR";

class KrLoLeakage : public SuiteBenchTest
{
protected:
    // What the lab analyzer was sent that starts with the text.
    static QStringList analyzerCommands(const char* start)
    {
        QStringList sent;
        for (const std::string& c : SimBench::instance().commands(kLabAnalyzer)) {
            if (c.rfind(start, 0) == 0)
                sent.append(QString::fromStdString(c));
        }
        return sent;
    }

    // What the lab analyzer reads of the unit's -110 dBm LO: behind a 0.3 dB cable, and above
    // 2.9 GHz 3 dB lower still, its preselector being off its peak there.
    static double seenLo(double loHz) { return -110.3 - (loHz > 2.9e9 ? 3.0 : 0.0); }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct KrLoLeakageCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int points;
    const char* firstCentre; // the lab analyzer's first centre
    std::vector<const char*> rangeTwoOrFour; // RF of one range, as the report prints them
    int rangeFirstRow;
};

class KrLoLeakageRuns : public KrLoLeakage, public ::testing::WithParamInterface<KrLoLeakageCase>
{
};

TEST_P(KrLoLeakageRuns, PassOnTheDefaultBenchSeeingTheLo)
{
    const KrLoLeakageCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(dynamic_cast<KrLoLeakageTest*>(test), nullptr);
    EXPECT_EQ(test->name, QStringLiteral("LO Leakage"));
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), c.points);
    const QStringList lines = run.output(test).filter(QStringLiteral("Frequency "));
    ASSERT_EQ(lines.size(), c.points);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Pass")));

    // Set up once; then only the centre moves, first to the first RF plus its offset.
    EXPECT_EQ(analyzerCommands("SNGLS").size(), 1);
    const QStringList centres = analyzerCommands("CF ");
    ASSERT_EQ(centres.size(), c.points);
    EXPECT_EQ(centres.first(), QLatin1String(c.firstCentre));

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), c.points);
    for (size_t i = 0; i < c.rangeTwoOrFour.size(); ++i)
        EXPECT_EQ(rows[c.rangeFirstRow + int(i)].first(), QLatin1String(c.rangeTwoOrFour[i]));
    for (const TestPoint& p : test->testPoints) {
        EXPECT_TRUE(p.uses_max);
        EXPECT_FALSE(p.uses_min);
        EXPECT_DOUBLE_EQ(p.max_val, -60.0);
        // The analyzer found the LO, not its own floor.
        EXPECT_NEAR(p.actual_val, seenLo(p.min_val), 1.0) << p.frequency;
    }
}

// The LO 60 dB stronger from 2.43 to 2.45 GHz: only the point whose LO sits there fails.
TEST_P(KrLoLeakageRuns, StrongerLoFailsItsPointOnly)
{
    const KrLoLeakageCase& c = GetParam();
    vtsim::Fault stronger;
    stronger.name = "loLeakage";
    stronger.target = "KR";
    stronger.value = 60.0;
    stronger.minHz = 2.43e9;
    stronger.maxHz = 2.45e9;
    SimBench::instance().setFault(stronger);
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_TRUE(run.run(test));
    QStringList failed;
    for (const QStringList& row : run.reportRows(test)) {
        if (row.last() == QLatin1String("Fail"))
            failed.append(row.first() + QLatin1Char('/') + row[1]);
    }
    if (c.kind == DeviceName::KR80D) {
        // Its LO never stands there (30 MHz + 2.38 GHz is 2.41 GHz).
        EXPECT_TRUE(test->passed);
        EXPECT_TRUE(failed.isEmpty()) << failed.join(QLatin1Char(' ')).toStdString();
    } else {
        EXPECT_FALSE(test->passed);
        EXPECT_EQ(failed, QStringList{QStringLiteral("20.00/2440.00")});
        EXPECT_NEAR(test->testPoints.first().actual_val, -50.3, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, KrLoLeakageRuns,
    ::testing::Values(KrLoLeakageCase{"KR80A", DeviceName::KR80A, "TestLOLeakage_KR80A", 19,
                                      "CF 2440.000MZ;",
                                      {"1900.00", "2260.00", "2620.00", "2980.00"}, 6},
                      KrLoLeakageCase{"KR80C", DeviceName::KR80C, "TestLOLeakage_KR80C", 19,
                                      "CF 2440.000MZ;",
                                      {"1900.00", "2260.00", "2620.00", "2980.00"}, 6},
                      KrLoLeakageCase{"KR80D", DeviceName::KR80D, "TestLOLeakage_KR80D", 18,
                                      "CF 2410.000MZ;", {"5600.00", "5960.00"}, 16}),
    caseName<KrLoLeakageCase>);

// A KR80C of hardware revision 2 has the lower IF: range 2 starts at 1.9 + 1.22 GHz, and its LO
// is still found there.
TEST_F(KrLoLeakage, KR80CRevisionTwoLooksLower)
{
    ASSERT_TRUE(SuiteRun::loadBuiltInBenchWith(
        QStringLiteral("KR"), QStringLiteral("KR80C"), [](QJsonObject& unit) {
            QJsonObject properties = unit.value(QStringLiteral("properties")).toObject();
            properties.insert(QStringLiteral("revision"), QStringLiteral("2"));
            unit.insert(QStringLiteral("properties"), properties);
        }));
    SuiteRun run(DeviceName::KR80C);
    CalTest* test = run.test("TestLOLeakage_KR80C");
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 19);
    EXPECT_DOUBLE_EQ(test->testPoints[6].frequency, 1.9e9);
    EXPECT_DOUBLE_EQ(test->testPoints[6].min_val, 3.12e9);
    EXPECT_EQ(analyzerCommands("CF ")[6], QStringLiteral("CF 3120.000MZ;"));
    EXPECT_EQ(run.reportRows(test)[6][1], QStringLiteral("3120.00"));
    for (const TestPoint& p : test->testPoints)
        EXPECT_NEAR(p.actual_val, seenLo(p.min_val), 1.0) << p.frequency;
}

TEST_F(KrLoLeakage, MissingListNamesTheLabAnalyzer)
{
    const BareSession bare(DeviceName::KR80D);
    CalTest* test = bare.test("TestLOLeakage_KR80D");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(bare.missing("TestLOLeakage_KR80D"),
              QStringLiteral("Missing DUT\nMissing Spectrum Analyzer\n"));

    SuiteRun run(DeviceName::KR80A);
    CalTest* connected = run.test("TestLOLeakage_KR80A");
    EXPECT_TRUE(connected->checkEquipment(true));
    run.removeEquipment(StandardType::SpecAn);
    EXPECT_FALSE(connected->checkEquipment(true));
    EXPECT_EQ(connected->missingText, QStringLiteral("Missing Spectrum Analyzer\n"));
}

TEST_F(KrLoLeakage, ProductionLimitOneDbLowerOnCAndD)
{
    for (const auto& [kind, className, limit] :
         {std::tuple<DeviceName, const char*, double>{DeviceName::KR80A, "TestLOLeakage_KR80A",
                                                      -60.0},
          {DeviceName::KR80C, "TestLOLeakage_KR80C", -61.0},
          {DeviceName::KR80D, "TestLOLeakage_KR80D", -61.0}}) {
        SuiteRun run(kind, true);
        CalTest* test = run.test(className);
        ASSERT_FALSE(test->limits.isEmpty());
        EXPECT_DOUBLE_EQ(test->limits.first(), limit) << className;
    }
}

// Abort pressed during the first range: every point is still measured, then the earlier
// points stay and the run is not reported finished.
TEST_F(KrLoLeakage, AbortMeasuresOnAndKeepsThePreviousPoints)
{
    SuiteRun run(DeviceName::KR80A);
    CalTest* test = run.test("TestLOLeakage_KR80A");
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> before = test->testPoints;
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    // The pane keeps the first run's lines; the analyzer's waits keep the second run going.
    const int linesBefore = run.output(test).size();
    vtos::setTimeScale(0.05);
    ASSERT_TRUE(run.abortWhen(test, [&] { return run.output(test).size() > linesBefore + 1; }));
    vtos::setTimeScale(0.0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(run.output(test).filter(QStringLiteral("Frequency ")).size(), 2 * 19);
    ASSERT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(test->testPoints.first().actual_val, before.first().actual_val);
}

} // namespace
