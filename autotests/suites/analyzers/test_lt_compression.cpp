// The LT12 +10 dBm input tests run as the program runs them: the levelling, the operator's
// re-cabling box, the judgement against the meter, the LT12B's frequency ceiling, faults of the
// unit and of the meter, and aborts while levelling.
#include "CaseName.h"
#include "LtRunChecks.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "report/CalibrationCondition.h"
#include "session/CalTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QJsonObject>

namespace {

using vtsim::SimBench;

class LtCompression : public SuiteBenchTest
{
protected:
    // The source's level settings, as it was sent them.
    static QStringList sourceLevels()
    {
        QStringList levels;
        for (const std::string& command : SimBench::instance().commands(kLtRunSigGen)) {
            if (command.rfind("POW:LEV ", 0) == 0)
                levels.append(
                    QString::fromStdString(command).mid(8).section(QLatin1Char(' '), 0, 0));
        }
        return levels;
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct LtCompressionCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* model;
    const char* limitCell;
    const char* missing;
};

class LtCompressionRuns : public LtCompression,
                          public ::testing::WithParamInterface<LtCompressionCase>
{
};

TEST_P(LtCompressionRuns, PassOnTheDefaultBenchAfterOneBox)
{
    const LtCompressionCase& c = GetParam();
    SuiteRun run(c.kind);
    prompts.clear(); // the station's own questions while the bench connects
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Amplitude Accuracy \n(+10 dBm input level)"));
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), 22);
    EXPECT_DOUBLE_EQ(test->testPoints.first().frequency, 200e6);
    EXPECT_DOUBLE_EQ(test->testPoints[20].frequency, 4200e6);
    EXPECT_DOUBLE_EQ(test->testPoints.last().frequency, 4398e6);
    EXPECT_FALSE(test->isFrequencyLimited);

    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(
        prompts.last().text,
        QStringLiteral("Now connect the signal generator to the %1.").arg(QLatin1String(c.model)));
    EXPECT_EQ(prompts.last().parent, test->page);

    const QStringList out = run.output(test);
    EXPECT_EQ(out.filter(QStringLiteral("Power Meter Reading at ")).size(), 22);
    EXPECT_EQ(out.filter(QStringLiteral("Result = Pass")).size(), 22);
    EXPECT_EQ(out.filter(QStringLiteral("Power Meter Reading at 4398.00 MHz = ")).size(), 1);

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 22);
    EXPECT_EQ(rows.last().first(), QStringLiteral("4398.00"));
    EXPECT_EQ(rows.first().at(2), QLatin1String(c.limitCell));
    EXPECT_FALSE(run.reportText(test).contains(QStringLiteral("N/A")));

    EXPECT_EQ(BareSession(c.kind).missing(c.className), QLatin1String(c.missing));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LtCompressionRuns,
    ::testing::Values(
        LtCompressionCase{"LT12A", DeviceName::LT12A, "TestCompression_LT12A", "LT12A", "+/- 1.96",
                          "Missing DUT\nMissing Signal Generator\nMissing Power Meter\n"},
        LtCompressionCase{"LT12B", DeviceName::LT12B, "TestCompression_LT12B", "LT12B", "+/- 1.40",
                          "Missing DUT\nMissing Signal Generator\nMissing Power Meter\nMissing "
                          "Power Sensor\n"}),
    caseName<LtCompressionCase>);

// A unit compressing early fails every point; its amplitude runs, at lower levels, still pass.
TEST_F(LtCompression, EarlyCompressionFailsEveryPointOnly)
{
    ASSERT_TRUE(SuiteRun::loadBuiltInBenchWith(
        QStringLiteral("LT"), QStringLiteral("LT12B"), [](QJsonObject& unit) {
            QJsonObject receiver = unit.value(QStringLiteral("receiver")).toObject();
            receiver.insert(QStringLiteral("compressionDbm"), -15.0);
            unit.insert(QStringLiteral("receiver"), receiver);
        }));
    SuiteRun run(DeviceName::LT12B);
    prompts.clear();
    for (const char* className :
         {"TestCompression_LT12B", "TestAmplitudeHi_LT12B", "TestAmplitudeLo_LT12B"}) {
        CalTest* test = run.test(className);
        ASSERT_TRUE(run.run(test)) << className;
        const bool compression = QLatin1String(className).startsWith(QLatin1String("TestComp"));
        EXPECT_EQ(SuiteRun::failedPoints(test), compression ? 22 : 0) << className;
    }
}

// A meter reading 4 dB low near 1.2 GHz: the source is capped at +13 dBm there, and only that
// point fails.
TEST_F(LtCompression, LowMeterReadingCapsTheSourceAndFailsItsPoint)
{
    SuiteRun run(DeviceName::LT12B);
    prompts.clear();
    vtsim::Fault f;
    f.name = "gainError";
    f.target = "GPIB0::13::INSTR";
    f.value = -4.0;
    f.minHz = 1.19e9;
    f.maxHz = 1.21e9;
    SimBench::instance().setFault(f);
    SimBench::instance().clearCommands();
    CalTest* test = run.test("TestCompression_LT12B");
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(SuiteRun::failedPoints(test), 1);
    EXPECT_FALSE(test->testPoints[5].pass);                     // 1.2 GHz
    EXPECT_EQ(sourceLevels().count(QStringLiteral("13.0")), 2); // levelled, then measured there
    EXPECT_EQ(run.reportRows(test)[5].last(), QStringLiteral("Fail"));
}

// A 3 GHz generator: 15 slots levelled and measured, the mark set, the rest listed "N/A".
TEST_F(LtCompression, Lt12bStopsAtTheGeneratorsTop)
{
    ASSERT_TRUE(loadBenchWithGeneratorTop(3.0e9));
    SuiteRun run(DeviceName::LT12B);
    prompts.clear();
    CalTest* test = run.test("TestCompression_LT12B");
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), 15);
    EXPECT_DOUBLE_EQ(test->testPoints.last().frequency, 3000e6);
    EXPECT_TRUE(test->passed);
    EXPECT_TRUE(test->isFrequencyLimited);
    EXPECT_DOUBLE_EQ(test->frequencyLimit, 3.0e9);
    EXPECT_EQ(prompts.count(), 1);
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 22);
    EXPECT_EQ(rows[15], QStringList({"3200.00", "N/A", "+/- 1.40", "N/A"}));
    EXPECT_EQ(rows.last(), QStringList({"4400.00", "N/A", "+/- 1.40", "N/A"}));
}

// A full-range run clears the mark an earlier limited run left.
TEST_F(LtCompression, Lt12bFullRangeRunClearsTheMark)
{
    SuiteRun run(DeviceName::LT12B);
    CalTest* test = run.test("TestCompression_LT12B");
    test->isFrequencyLimited = true;
    test->frequencyLimit = 3.0e9;
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(test->testPoints.size(), 22);
    EXPECT_FALSE(test->isFrequencyLimited);
    EXPECT_FALSE(CalibrationCondition::of({test}).frequencyLimited);
}

// A generator whose top frequency is no number: no mark, no box, no points.
TEST_F(LtCompression, Lt12bWithoutAGeneratorTopMeasuresNothing)
{
    SuiteRun run(DeviceName::LT12B);
    prompts.clear();
    SimBench::instance().setFault("garble", kLtRunSigGen);
    CalTest* test = run.test("TestCompression_LT12B");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->isFrequencyLimited);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(
        run.output(test).contains(QStringLiteral("Signal generator gave no maximum frequency")));
}

TEST_F(LtCompression, ProductionLimit)
{
    SuiteRun b(DeviceName::LT12B, true);
    ASSERT_EQ(b.test("TestCompression_LT12B")->limits.size(), 1);
    EXPECT_DOUBLE_EQ(b.test("TestCompression_LT12B")->limits[0], 1.7);
    SuiteRun a(DeviceName::LT12A, true);
    EXPECT_DOUBLE_EQ(a.test("TestCompression_LT12A")->limits[0], 1.4);
}

// Abort while levelling, A class too: old points kept, nothing reported finished, and no box
// but the first run's.
TEST_F(LtCompression, AbortWhileLevellingAsksNothing)
{
    for (const auto& c : {std::make_pair(DeviceName::LT12A, "TestCompression_LT12A"),
                          std::make_pair(DeviceName::LT12B, "TestCompression_LT12B")}) {
        prompts.clear();
        expectAbortKeepsPreviousPoints(c.first, c.second);
        int boxes = 0;
        for (const ScriptedPrompts::Prompt& asked : prompts.asked())
            boxes += asked.text.startsWith(QLatin1String("Now connect")) ? 1 : 0;
        EXPECT_EQ(boxes, 1) << c.second;
    }
}

} // namespace
