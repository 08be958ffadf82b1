// The LT timebase test run as the program runs it: the error on a 1 GHz carrier, the operator's
// question and the correction written into the unit on Yes, a refused write, no carrier, the
// fixed tolerance of the A classes against the file's of the B classes, and aborts.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/TestTimebase_LT390A.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

namespace {

using vtsim::SimBench;

// Bench-state key under which each unit's reference correction factor is stored.
constexpr const char* kCorrectionKey = "ltTimebaseCorrection";

// Builds the exact prompt text. The comparison is character for character, so any change to the
// wording or spacing of the message breaks it. The "not recommended" sentence goes between the
// question and the warnings.
QString ltQuestionText(const char* model, bool notRecommended)
{
    return QStringLiteral("Would You like to adjust the 10MHz reference correction for your %1?"
                          "\n\n")
               .arg(QLatin1String(model)) +
           (notRecommended ? QStringLiteral("Based on your test results(passed), the adjustment "
                                            "is not recommended.\n\n")
                           : QString()) +
           QStringLiteral("WARNING: This adjustment should only be made if the timebase on the "
                          "signal generator for this test is better than 1 ppb\n\nWARNING: If you "
                          "choose to make the adjustment, the software  must be manually "
                          "restarted to ensure the device is using the updated reference "
                          "corrections.");
}

struct LtTimebaseCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* unit; // the bench's id of the unit
};

class LtTimebase : public SuiteBenchTest, public ::testing::WithParamInterface<LtTimebaseCase>
{
protected:
    // Reads 1.0 when the unit has no stored factor, so 1.0 means no correction was ever written.
    static double correction(const char* unit)
    {
        return SimBench::instance().state().number(unit, kCorrectionKey, 1.0);
    }
    // A run answered with that button; the output's lines.
    QStringList runAnswering(SuiteRun& run, CalTest* test, QMessageBox::StandardButton button)
    {
        // Clearing first makes count() and last() describe only this run; the queued button
        // answers the one question.
        prompts.clear();
        prompts.answer(button);
        EXPECT_TRUE(run.run(test));
        return run.output(test);
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

TEST_P(LtTimebase, PassesOnTheDefaultBenchAndAsksNamingTheModel)
{
    const LtTimebaseCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Timebase"));
    const QStringList out = runAnswering(run, test, QMessageBox::No);
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    const TestPoint& p = test->testPoints.first();
    // The single point is taken at 1 GHz with symmetric ±1 ppm bounds.
    EXPECT_DOUBLE_EQ(p.frequency, 1e9);
    EXPECT_DOUBLE_EQ(p.min_val, -1.0);
    EXPECT_DOUBLE_EQ(p.max_val, 1.0);
    EXPECT_TRUE(p.uses_min && p.uses_max);
    // A near-zero error may print with either sign after rounding, so both forms are accepted.
    EXPECT_TRUE(out.contains(QStringLiteral("0.00 ppm Pass")) ||
                out.contains(QStringLiteral("-0.00 ppm Pass")))
        << out.join('\n').toStdString();
    ASSERT_EQ(prompts.count(), 1);
    // The model is the class name after the underscore, for example "TestTimebase_LT390A" gives
    // "LT390A".
    const QString model = QString::fromLatin1(c.className).section(QLatin1Char('_'), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Update Correction"));
    EXPECT_EQ(prompts.last().text, ltQuestionText(model.toLatin1().constData(), true));
    EXPECT_EQ(prompts.last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(prompts.last().defaultButton, QMessageBox::No); // Enter writes nothing
    EXPECT_EQ(prompts.last().parent, test->page);
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 1);
    // Column 1 holds the tolerance text and column 2 the verdict.
    EXPECT_EQ(rows.first().at(1), QStringLiteral("+/- 1.00"));
    EXPECT_EQ(rows.first().at(2), QStringLiteral("Pass"));
}

// 0.2 ppm passes with the "not recommended" sentence; No leaves the correction, Yes scales it
// so that the next run reads no error.
TEST_P(LtTimebase, YesWritesTheCorrectionNoLeavesIt)
{
    const LtTimebaseCase& c = GetParam();
    SuiteRun run(c.kind);
    SimBench::instance().setFault("timebaseError", c.unit, 0.2);
    CalTest* test = run.test(c.className);
    EXPECT_TRUE(runAnswering(run, test, QMessageBox::No).contains(QStringLiteral("0.20 ppm Pass")));
    EXPECT_TRUE(prompts.last().text.contains(QStringLiteral("not recommended")));
    // Answering No leaves the stored factor at 1.0.
    EXPECT_EQ(correction(c.unit), 1.0);

    EXPECT_TRUE(
        runAnswering(run, test, QMessageBox::Yes).contains(QStringLiteral("0.20 ppm Pass")));
    // 0.2 ppm at 1 GHz is 200 Hz, so the factor becomes 1e9 / (1e9 + 200) ≈ 0.9999998.
    EXPECT_NEAR(correction(c.unit), 1e9 / (1e9 + 200.0), 2e-9);
    // A third run reads the corrected timebase and reports zero error.
    const QStringList next = runAnswering(run, test, QMessageBox::No);
    EXPECT_TRUE(next.last() == QStringLiteral("0.00 ppm Pass") ||
                next.last() == QStringLiteral("-0.00 ppm Pass"))
        << next.last().toStdString();
}

TEST_P(LtTimebase, OneAndAHalfPpmFailsWithoutTheSentence)
{
    const LtTimebaseCase& c = GetParam();
    SuiteRun run(c.kind);
    // 1.5 ppm exceeds the ±1 ppm bound. The sentence appears only on a pass, so it is absent here.
    SimBench::instance().setFault("timebaseError", c.unit, 1.5);
    CalTest* test = run.test(c.className);
    EXPECT_TRUE(runAnswering(run, test, QMessageBox::No).contains(QStringLiteral("1.50 ppm Fail")));
    EXPECT_FALSE(test->passed);
    EXPECT_FALSE(prompts.last().text.contains(QStringLiteral("not recommended")));
    EXPECT_EQ(run.reportRows(test).first().at(2), QStringLiteral("Fail"));
}

// A unit that refuses the write: the line says so and the correction stays.
TEST_P(LtTimebase, RefusedWriteIsReported)
{
    const LtTimebaseCase& c = GetParam();
    SuiteRun run(c.kind);
    // 0.6 ppm passes. The status −1 on the adjust call makes the write fail even though Yes is
    // answered.
    SimBench::instance().setFault("timebaseError", c.unit, 0.6);
    vtsim::Fault refuse;
    refuse.name = "status";
    refuse.function = "ltAdjustTimebase";
    refuse.target = c.unit;
    refuse.value = -1;
    SimBench::instance().setFault(refuse);
    CalTest* test = run.test(c.className);
    const QStringList out = runAnswering(run, test, QMessageBox::Yes);
    EXPECT_EQ(out.last(), QStringLiteral("Timebase correction was not written."));
    EXPECT_EQ(correction(c.unit), 1.0);
    // The verdict comes from the measurement alone, so a failed write still leaves the test
    // passed.
    EXPECT_TRUE(test->passed);
}

TEST_P(LtTimebase, NoCarrierFailsWithoutPointsOrQuestion)
{
    const LtTimebaseCase& c = GetParam();
    SuiteRun run(c.kind);
    SimBench::instance().setFault("disconnected", "lt");
    CalTest* test = run.test(c.className);
    // Yes is queued, but with no carrier the question is never asked and the factor stays at 1.0.
    const QStringList out = runAnswering(run, test, QMessageBox::Yes);
    EXPECT_EQ(out, QStringList{QStringLiteral("No RF input detected")});
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(correction(c.unit), 1.0);
}

// Pressed during the measuring sweep, an abort ends the run at its next look (after the carrier
// search): no line, no completion, the previous point kept. The same with no carrier.
TEST_P(LtTimebase, AbortKeepsThePreviousPoint)
{
    const LtTimebaseCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    // A complete first run provides the point that the aborted runs must leave in place.
    runAnswering(run, test, QMessageBox::No);
    const QVector<TestPoint> before = test->testPoints;
    const int lines = run.output(test).size();
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    // Clearing here lets the count check show that neither aborted run asked the question.
    prompts.clear();
    for (const bool carrier : {true, false}) {
        // The disconnect applies only to the second pass and stays in effect until the bench is
        // reset.
        if (!carrier)
            SimBench::instance().setFault("disconnected", "lt");
        vtos::setTimeScale(1.0);
        double withinMs = 0.0;
        EXPECT_TRUE(run.abortWhen(
            test, [] { return true; }, &withinMs));
        vtos::setTimeScale(0.0);
        EXPECT_LT(withinMs, 1000.0);
        EXPECT_FALSE(finished);
        EXPECT_EQ(prompts.count(), 0);
        // With or without a carrier, an aborted run keeps the first run's single point and value.
        ASSERT_EQ(test->testPoints.size(), 1);
        EXPECT_EQ(test->testPoints.first().actual_val, before.first().actual_val);
        // The pane holds the first run's lines and the abort's own.
        EXPECT_EQ(run.output(test).size(), lines + (carrier ? 1 : 2));
    }
}

// The unit ids match the ones the production test below uses for the same classes.
INSTANTIATE_TEST_SUITE_P(
    Classes, LtTimebase,
    ::testing::Values(
        LtTimebaseCase{"LT390A", DeviceName::LT390A, "TestTimebase_LT390A", "LT:39017"},
        LtTimebaseCase{"LT390B", DeviceName::LT390B, "TestTimebase_LT390B", "LT:39128"},
        LtTimebaseCase{"LT12A", DeviceName::LT12A, "TestTimebase_LT12A", "LT:12045"},
        LtTimebaseCase{"LT12B", DeviceName::LT12B, "TestTimebase_LT12B", "LT:12156"}),
    caseName<LtTimebaseCase>);

class LtTimebaseLimits : public SuiteBenchTest
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

TEST_F(LtTimebaseLimits, MissingDutAndGenerator)
{
    // The same check as for the phase-noise classes, with the timebase classes.
    for (const auto& [kind, className] :
         {std::pair<DeviceName, const char*>{DeviceName::LT390A, "TestTimebase_LT390A"},
          {DeviceName::LT390B, "TestTimebase_LT390B"},
          {DeviceName::LT12A, "TestTimebase_LT12A"},
          {DeviceName::LT12B, "TestTimebase_LT12B"}}) {
        EXPECT_EQ(BareSession(kind).missing(className),
                  QStringLiteral("Missing DUT\nMissing Signal Generator\n"));
    }
}

// Production mode: the B classes judge against 0.15 x the file's 1 ppm, the A classes against
// their fixed 1 ppm; 0.3 ppm so fails a B unit and passes an A unit.
TEST_F(LtTimebaseLimits, ProductionScalesTheBClassesOnly)
{
    const struct
    {
        DeviceName kind;
        const char* className;
        const char* unit;
        bool pass;
        const char* limitText;
    } cases[] = {
        {DeviceName::LT390B, "TestTimebase_LT390B", "LT:39128", false, "+/- 0.15"},
        {DeviceName::LT12B, "TestTimebase_LT12B", "LT:12156", false, "+/- 0.15"},
        {DeviceName::LT390A, "TestTimebase_LT390A", "LT:39017", true, "+/- 1.00"},
        {DeviceName::LT12A, "TestTimebase_LT12A", "LT:12045", true, "+/- 1.00"},
    };
    for (const auto& c : cases) {
        // The bench is reset at the start of each case, so the previous case's fault and stored
        // correction do not carry over inside this one test body.
        SimBench::instance().reset();
        SuiteRun run(c.kind, true);
        SimBench::instance().setFault("timebaseError", c.unit, 0.3);
        CalTest* test = run.test(c.className);
        ASSERT_EQ(test->limits.size(), 1);
        // For a B class, 1 ppm × 0.15 = 0.15, and the 0.3 ppm error fails. An A class keeps 1.0,
        // and 0.3 passes.
        EXPECT_DOUBLE_EQ(test->limits.first(), c.pass ? 1.0 : 0.15) << c.className;
        prompts.clear();
        prompts.answer(QMessageBox::No);
        ASSERT_TRUE(run.run(test));
        EXPECT_EQ(test->passed, c.pass) << c.className;
        EXPECT_EQ(run.reportRows(test).first().at(1), QLatin1String(c.limitText)) << c.className;
    }
}

// An abort while the question is up answers No: nothing is written and the run completes.
TEST_F(LtTimebaseLimits, AbortDuringTheQuestionWritesNothing)
{
    // The subclass only makes the protected abort flag settable from the test.
    struct AbortingTimebase : TestTimebase_LT390A
    {
        using TestTimebase_LT390A::TestTimebase_LT390A;
        void pressAbort() { abortRequested = true; }
    };
    SuiteRun run(DeviceName::LT390A);
    SimBench::instance().setFault("timebaseError", "LT:39017", 0.6);
    Preferences prefs;
    AbortingTimebase test(&run.session().bench, &prefs);
    test.setupDutPort = QStringLiteral("@LT"); // as the session cables its own
    prompts.clear();
    // The abort is pressed while the question is up and then Yes is given. The stored factor must
    // stay at 1.0, so the abort wins over the Yes.
    prompts.answerAfter([&test] { test.pressAbort(); }, QMessageBox::Yes);
    EXPECT_TRUE(run.run(&test));
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(SimBench::instance().state().number("LT:39017", kCorrectionKey, 1.0), 1.0);
    EXPECT_EQ(test.testPoints.size(), 1);
    // The run completes with the measurement line last, with no write message after it.
    EXPECT_EQ(run.output(&test).last(), QStringLiteral("0.60 ppm Pass"));
}

} // namespace
