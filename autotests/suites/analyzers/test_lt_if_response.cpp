// The LT390 IF amplitude response tests run as the program runs them, on the simulated bench:
// the equipment check, full runs on the default bench with their offsets, generator settings and
// report grid, an IF roll-off failing exactly the outer offsets of the narrow spans, the
// production limit, and aborts.
#include "CaseName.h"
#include "LtRunChecks.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/AnalyzerTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QRegularExpression>

namespace {

using vtsim::SimBench;

// Shared fixture for every IF response test: each test gets its own limits folder and scripted
// prompts, so prompt counts and limit files never carry over between tests.
class LtIfResponse : public SuiteBenchTest
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// One row per model. `points` is the number of spans times 13 offsets, `heading` is the text the
// report must start with, and `columns` are span titles the report text must contain.
struct LtIfRunCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int points;
    QStringList columns; // the span columns' titles
    const char* heading;
};

class LtIfResponseRuns : public LtIfResponse, public ::testing::WithParamInterface<LtIfRunCase>
{
};

TEST_P(LtIfResponseRuns, PassOnTheDefaultBench)
{
    const LtIfRunCase& c = GetParam();
    SuiteRun run(c.kind);
    // Prompts raised while the bench connects are cleared here, so the later count of zero covers
    // only the run itself.
    prompts.clear(); // the station's own questions while the bench connects
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->name, QStringLiteral("IF Amplitude Response"));
    ASSERT_TRUE(test->checkEquipment(false)) << test->missingText.toStdString();
    // The command log is emptied after the equipment check, so the `FREQ:CW` list below holds only
    // the run's own generator settings.
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed)
        << run.output(test).filter(QStringLiteral("FAIL")).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), c.points);
    EXPECT_EQ(prompts.count(), 0); // the run never asks to re-cable

    // 13 offsets per span, -6 .. +6 steps of the smaller of 20 kHz and 8 % of the span.
    const int spans = c.points / 13;
    // Each span's 13 points must be symmetric about zero: the middle one is 0, the last mirrors
    // the first, and the first is -6 steps.
    for (int s = 0; s < spans; ++s) {
        const double first = test->testPoints[s * 13].frequency;
        const double step = test->testPoints[s * 13 + 1].frequency - first;
        EXPECT_NEAR(test->testPoints[s * 13 + 6].frequency, 0.0, 1e-6) << s;
        EXPECT_NEAR(test->testPoints[s * 13 + 12].frequency, -first, 1e-6) << s;
        EXPECT_NEAR(first, -6 * step, 1e-6) << s;
    }
    // -120 kHz is -6 times the 20 kHz cap, which holds on the widest span.
    EXPECT_DOUBLE_EQ(test->testPoints.first().frequency, -120e3);

    QStringList frequencies;
    for (const std::string& command : SimBench::instance().commands(kLtRunSigGen)) {
        // `rfind` from position 0 matches only commands that start with the prefix.
        if (command.rfind("FREQ:CW ", 0) == 0)
            frequencies.append(QString::fromStdString(command).trimmed());
    }
    ASSERT_EQ(frequencies.size(), c.points);
    // The first and thirteenth settings are 751.000 MHz -120 kHz and +120 kHz, the outer offsets
    // of the first span.
    EXPECT_EQ(frequencies.first(), QStringLiteral("FREQ:CW 750.880 MHZ"));
    EXPECT_EQ(frequencies.at(12), QStringLiteral("FREQ:CW 751.120 MHZ"));
    EXPECT_EQ(
        run.output(test)
            .filter(QRegularExpression(QStringLiteral("^Span: \\d+\\.\\d kHz IF ofs -?\\d+\\.\\d "
                                                      "kHz Amp Offset \\d\\.\\d\\d dB - PASS$")))
            .size(),
        c.points);

    const QVector<QStringList> rows = run.reportRows(test);
    // The report has one row per offset and one column per span, plus the offset column.
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows.first().first(), QStringLiteral("-120"));
    EXPECT_EQ(rows[6].first(), QStringLiteral("0"));
    EXPECT_EQ(rows.last().first(), QStringLiteral("120"));
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), spans + 1);
    const QString text = run.reportText(test);
    EXPECT_TRUE(text.startsWith(QLatin1String(c.heading))) << text.toStdString();
    for (const QString& column : c.columns)
        EXPECT_TRUE(text.contains(column)) << column.toStdString();
    // A `*` marks an out-of-specification reading, so a passing run must have none.
    EXPECT_FALSE(text.contains(QLatin1Char('*')));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, LtIfResponseRuns,
    ::testing::Values(
        LtIfRunCase{"LT390B",
                    DeviceName::LT390B,
                    "TestAmplitudeVsIF_LT390B",
                    78,
                    {"Span 2.0 MHz\n(dB)", "Span 0.5 MHz\n(dB)", "Span 0.05 MHz\n(dB)"},
                    "\nSpec +/- 1.50 dB\nTest Limit +/- 1.40 dB\n"},
        LtIfRunCase{"LT390A",
                    DeviceName::LT390A,
                    "TestAmplitudeVsIF_LT390A",
                    143,
                    {"Span 20.0 MHz\n(dB)", "Span 0.02 MHz\n(dB)", "Span 0.01 MHz\n(dB)"},
                    "\nSpec +/- 1.5 dB\nTest Limit +/- 1.4 dB\n"}),
    caseName<LtIfRunCase>);

TEST_F(LtIfResponse, MissingListAndProductionLimit)
{
    const BareSession bare(DeviceName::LT390B);
    CalTest* test = bare.test("TestAmplitudeVsIF_LT390B");
    ASSERT_NE(dynamic_cast<AnalyzerTest*>(test), nullptr);
    EXPECT_EQ(bare.missing("TestAmplitudeVsIF_LT390B"),
              QStringLiteral("Missing DUT\nMissing Signal Generator\nMissing Power Meter\nMissing "
                             "Power Sensor\nMissing Power Splitter\nMissing Attenuator\n"));

    SuiteRun production(DeviceName::LT390B, true);
    ASSERT_EQ(production.test("TestAmplitudeVsIF_LT390B")->limits.size(), 1);
    // The production limit is one value, below the 1.4 dB test limit, while the A class leaves a
    // 1.4 dB limit unchanged.
    EXPECT_DOUBLE_EQ(production.test("TestAmplitudeVsIF_LT390B")->limits[0], 1.275);
    SuiteRun a(DeviceName::LT390A, true);
    EXPECT_DOUBLE_EQ(a.test("TestAmplitudeVsIF_LT390A")->deriveTestLimit(1.4), 1.4);
}

// A 3 dB roll-off at the edges of the span fails the outer two offsets on each side of the
// three narrowest spans of the LT390B: rows -120, -100, 100 and 120 of their columns.
TEST_F(LtIfResponse, IfRolloffFailsTheOuterOffsetsOfTheNarrowSpans)
{
    SuiteRun run(DeviceName::LT390B);
    SimBench::instance().setFault("ifRolloff", "LT", 3.0);
    CalTest* test = run.test("TestAmplitudeVsIF_LT390B");
    ASSERT_TRUE(run.run(test));
    QStringList failed;
    for (int i = 0; i < test->testPoints.size(); ++i) {
        if (!test->testPoints[i].pass)
            failed.append(
                QStringLiteral("%1/%2").arg(i / 13).arg(test->testPoints[i].frequency / 1e3));
    }
    // The steps follow the 8 % rule: span 3 steps 16 kHz (-96 = -6 × 16, -80 = -5 × 16), span 4
    // steps 8 kHz, and span 5 steps 4 kHz.
    EXPECT_EQ(failed, QStringList({"3/-96", "3/-80", "3/80", "3/96", "4/-48", "4/-40", "4/40",
                                   "4/48", "5/-24", "5/-20", "5/20", "5/24"}));
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 13);
    for (int r = 0; r < 13; ++r) {
        // Rows 0, 1, 11 and 12 are the two outer offsets on each side. Report columns 4 to 6 are
        // spans 3 to 5, because column 0 holds the offset.
        const bool outer = r <= 1 || r >= 11;
        for (int column = 1; column <= 6; ++column)
            EXPECT_EQ(rows[r][column].endsWith(QLatin1Char('*')), outer && column >= 4)
                << rows[r].join(' ').toStdString();
    }
    EXPECT_TRUE(run.reportText(test).endsWith(
        QStringLiteral("* Indicates an out of specification reading\n")));
}

TEST_F(LtIfResponse, AbortKeepsThePreviousPoints)
{
    // Both models go through the same shared abort check, which takes the model and the test class
    // by name.
    expectAbortKeepsPreviousPoints(DeviceName::LT390A, "TestAmplitudeVsIF_LT390A");
    expectAbortKeepsPreviousPoints(DeviceName::LT390B, "TestAmplitudeVsIF_LT390B");
}

} // namespace
