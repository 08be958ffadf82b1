// The KR80 +10 dBm input test run as the program runs it: the levelling, the operator's
// re-cabling box, the judgement against the meter, faults of the unit and of the meter, and an
// abort in the box.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using vtsim::SimBench;

class KrCompression : public SuiteBenchTest
{
protected:
    static int failedPoints(const CalTest* test) { return SuiteRun::failedPoints(test); }

    // The source's level settings, as it was sent them.
    static QStringList sourceLevels()
    {
        QStringList levels;
        for (const std::string& command : SimBench::instance().commands("GPIB0::20::INSTR")) {
            if (command.rfind("POW:LEV ", 0) == 0)
                levels.append(
                    QString::fromStdString(command).mid(8).section(QLatin1Char(' '), 0, 0));
        }
        return levels;
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct KrCompressionCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* model;
};

class KrCompressionRuns : public KrCompression,
                          public ::testing::WithParamInterface<KrCompressionCase>
{
};

TEST_P(KrCompressionRuns, PassOnTheDefaultBenchAfterOneBox)
{
    const KrCompressionCase& c = GetParam();
    SuiteRun run(c.kind);
    prompts.clear(); // the station's own questions while the bench connects
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Amplitude Accuracy \n(+10 dBm input level)"));
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), 30);
    EXPECT_DOUBLE_EQ(test->testPoints.first().frequency, 200e6);
    EXPECT_DOUBLE_EQ(test->testPoints.last().frequency, 6e9);

    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QString());
    EXPECT_EQ(
        prompts.last().text,
        QStringLiteral("Now connect the signal generator to the %1.").arg(QLatin1String(c.model)));
    EXPECT_EQ(prompts.last().buttons, QMessageBox::Ok);
    EXPECT_EQ(prompts.last().parent, test->page);

    const QStringList out = run.output(test);
    EXPECT_EQ(out.filter(QStringLiteral("Power Meter Reading at ")).size(), 30);
    EXPECT_EQ(out.filter(QStringLiteral("Device Reading at ")).size(), 30);
    EXPECT_EQ(out.filter(QStringLiteral("Result = Pass")).size(), 30);

    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 30);
    EXPECT_EQ(rows.first().first(), QStringLiteral("200.00"));
    EXPECT_EQ(rows.first().at(2), QStringLiteral("+/- 1.00"));
    EXPECT_TRUE(run.reportText(test).startsWith(
        QStringLiteral("\nReference Level +10 dBm\nInput Signal Level +10 dBm\n")));
}

INSTANTIATE_TEST_SUITE_P(Classes, KrCompressionRuns,
                         ::testing::Values(KrCompressionCase{"KR80A", DeviceName::KR80A,
                                                             "TestCompression_KR80A", "KR80A"},
                                           KrCompressionCase{"KR80C", DeviceName::KR80C,
                                                             "TestCompression_KR80C", "KR80C"},
                                           KrCompressionCase{"KR80D", DeviceName::KR80D,
                                                             "TestCompression_KR80D", "KR80D"}),
                         caseName<KrCompressionCase>);

TEST_F(KrCompression, MissingListWithNothingOnTheBench)
{
    EXPECT_EQ(BareSession(DeviceName::KR80C).missing("TestCompression_KR80C"),
              QStringLiteral("Missing DUT\nMissing Signal Generator\nMissing Power Meter\n"));
}

// A unit compressing early fails every point; its amplitude runs, at lower levels, still pass.
TEST_F(KrCompression, EarlyCompressionFailsEveryPointOnly)
{
    ASSERT_TRUE(SuiteRun::loadBuiltInBenchWith(
        QStringLiteral("KR"), QStringLiteral("KR80A"), [](QJsonObject& unit) {
            QJsonObject receiver = unit.value(QStringLiteral("receiver")).toObject();
            receiver.insert(QStringLiteral("compressionDbm"), -15.0);
            unit.insert(QStringLiteral("receiver"), receiver);
        }));
    SuiteRun run(DeviceName::KR80A);
    prompts.clear(); // the station's own questions while the bench connects
    for (const char* className :
         {"TestCompression_KR80A", "TestAmplitudeHi_KR80A", "TestAmplitudeLo_KR80A"}) {
        CalTest* test = run.test(className);
        ASSERT_TRUE(run.run(test)) << className;
        const bool compression = QLatin1String(className).startsWith(QLatin1String("TestComp"));
        EXPECT_EQ(failedPoints(test), compression ? 30 : 0) << className;
    }
}

// A meter reading 4 dB low near 1.2 GHz: the source is capped at +13 dBm there, and only that
// point fails.
TEST_F(KrCompression, LowMeterReadingCapsTheSourceAndFailsItsPoint)
{
    SuiteRun run(DeviceName::KR80D);
    prompts.clear(); // the station's own questions while the bench connects
    vtsim::Fault f;
    f.name = "gainError";
    f.target = "GPIB0::13::INSTR";
    f.value = -4.0;
    f.minHz = 1.19e9;
    f.maxHz = 1.21e9;
    SimBench::instance().setFault(f);
    SimBench::instance().clearCommands();
    CalTest* test = run.test("TestCompression_KR80D");
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(failedPoints(test), 1);
    EXPECT_FALSE(test->testPoints[5].pass); // 1.2 GHz
    const QStringList levels = sourceLevels();
    EXPECT_EQ(levels.count(QStringLiteral("13.0")), 2); // levelled, then measured there
    EXPECT_EQ(run.reportRows(test)[5].last(), QStringLiteral("Fail"));
}

// Abort during the run: no points, nothing reported finished.
TEST_F(KrCompression, AbortWhileLevellingAsksNothing)
{
    SuiteRun run(DeviceName::KR80A);
    prompts.clear(); // the station's own questions while the bench connects
    CalTest* test = run.test("TestCompression_KR80A");
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    ASSERT_TRUE(run.abortWhen(test, [&] {
        return run.output(test).filter(QStringLiteral("Power Meter Reading")).size() >= 5;
    }));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(test->testPoints.isEmpty());
}

} // namespace
