// The KR80 timebase test run as the program runs it: the error of the unit's timebase, the
// operator's question and the corrections of the KR80C (added ppm) and KR80D (steered DAC,
// stored tuning value), the DAC's range, refused writes, no carrier, and production limits.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"
#include "suites/analyzers/TimebaseQuestion.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

namespace {

using vtsim::SimBench;

// The simulated units' ids. Faults below take them as targets, and `state` reads the bench's
// stored numbers under them.
constexpr const char* kKr80C = "KR:80231";
constexpr const char* kKr80D = "KR:80352";

// The fixture keeps a limits folder and scripted prompts for each test. `prompts` records every
// question asked and hands back the answers queued with `answer`.
class KrTimebase : public SuiteBenchTest
{
protected:
    // Reads a number the simulated bench holds for a unit, such as its tuning value, DAC or writes
    // left. The fallback is passed on to the bench's lookup.
    static double state(const char* unit, const char* key, double fallback)
    {
        return SimBench::instance().state().number(unit, key, fallback);
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// Builds the exact question the timebase test is expected to show. The middle paragraph is added
// only when `notRecommended` is true. The comparison is character for character, so the spacing
// must stay as written.
QString questionText(const char* model, bool notRecommended)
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

// One timebase class per model. `questions` counts the prompts asked after the station's own
// connect-time questions are cleared.
struct KrTimebaseCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int questions;
};

class KrTimebaseRuns : public KrTimebase, public ::testing::WithParamInterface<KrTimebaseCase>
{
};

// On the default bench the unit's error is near zero, so each model has one 10 MHz point that
// passes. Any question is answered No so nothing is written.
TEST_P(KrTimebaseRuns, OnePointAtTenMegahertzOnTheDefaultBench)
{
    const KrTimebaseCase& c = GetParam();
    SuiteRun run(c.kind);
    prompts.clear(); // the station's own questions while the bench connects
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Timebase"));
    // Queued before the run so the question, if asked, is answered No.
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_DOUBLE_EQ(test->testPoints.first().frequency, 10e6);
    const QStringList out = run.output(test);
    // The error rounds to zero but may keep either sign when printed, so both forms are accepted.
    EXPECT_TRUE(out.contains(QStringLiteral("0.00 ppm Pass")) ||
                out.contains(QStringLiteral("-0.00 ppm Pass")))
        << out.join('\n').toStdString();
    // The KR80A asks nothing; the KR80C and KR80D ask once.
    EXPECT_EQ(prompts.count(), c.questions);
    if (c.questions > 0) {
        EXPECT_EQ(prompts.last().title, QStringLiteral("Update Correction"));
        EXPECT_EQ(prompts.last().buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(prompts.last().defaultButton, QMessageBox::No); // Enter writes nothing
        EXPECT_EQ(prompts.last().parent, test->page);
    }
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 1);
    // The report's second cell shows the limit from the file, 1.00 ppm, since this run is not in
    // production mode.
    EXPECT_EQ(rows.first().at(1), QStringLiteral("+/- 1.00"));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, KrTimebaseRuns,
    ::testing::Values(KrTimebaseCase{"KR80A", DeviceName::KR80A, "TestTimebase_KR80A", 0},
                      KrTimebaseCase{"KR80C", DeviceName::KR80C, "TestTimebase_KR80C", 1},
                      KrTimebaseCase{"KR80D", DeviceName::KR80D, "TestTimebase_KR80D", 1}),
    caseName<KrTimebaseCase>);

TEST_F(KrTimebase, MissingListWithNothingOnTheBench)
{
    // Each class, including two phase-noise classes, needs only a DUT and a signal generator. A
    // bare session lists exactly those two as missing.
    const std::pair<DeviceName, const char*> cases[] = {
        {DeviceName::KR80D, "TestTimebase_KR80D"},
        {DeviceName::KR80A, "TestTimebase_KR80A"},
        {DeviceName::KR80A, "TestPhaseNoise_KR80A"},
        {DeviceName::KR80C, "TestPhaseNoise_KR80C"},
    };
    for (const auto& [kind, className] : cases) {
        EXPECT_EQ(BareSession(kind).missing(className),
                  QStringLiteral("Missing DUT\nMissing Signal Generator\n"));
    }
}

// A 1.5 ppm error, traced over four runs. A No leaves it, so the first two runs fail at 1.50 ppm.
// A Yes adds the correction after measuring, so that run still fails. The next run measures the
// corrected unit and passes.
TEST_F(KrTimebase, KR80CYesAddsTheCorrectionNoLeavesTheError)
{
    SuiteRun run(DeviceName::KR80C);
    prompts.clear(); // the station's own questions while the bench connects
    SimBench::instance().setFault("timebaseError", kKr80C, 1.5);
    CalTest* test = run.test("TestTimebase_KR80C");

    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("1.50 ppm Fail")));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().text, questionText("KR80C", false));
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);

    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
}

// With Yes the steered DAC value is stored as the tuning value, about 6000 above the DAC's 32768
// start for a 1.5 ppm error. One tuning write is used, so the count drops from 3 to 2, and the
// next run passes.
TEST_F(KrTimebase, KR80DYesStoresTheSteeredDac)
{
    SuiteRun run(DeviceName::KR80D);
    prompts.clear(); // the station's own questions while the bench connects
    SimBench::instance().setFault("timebaseError", kKr80D, 1.5);
    CalTest* test = run.test("TestTimebase_KR80D");
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(prompts.last().text, questionText("KR80D", false));
    // The tolerance of 4 allows for the steering's last step.
    EXPECT_NEAR(state(kKr80D, "krTuningValue", 0.0), 38768.0, 4.0);
    EXPECT_EQ(state(kKr80D, "krTuningWritesLeft", 3.0), 2.0);
    // The device object's own count must agree with the simulated unit's stored count.
    EXPECT_EQ(run.session().bench.krDevice.availableTuningWrites(), 2);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
}

// Answering No puts the DAC back at 32768 and uses no tuning write. The error remains, so a second
// run still fails.
TEST_F(KrTimebase, KR80DNoReturnsTheDac)
{
    SuiteRun run(DeviceName::KR80D);
    prompts.clear(); // the station's own questions while the bench connects
    SimBench::instance().setFault("timebaseError", kKr80D, 1.5);
    CalTest* test = run.test("TestTimebase_KR80D");
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(run.session().bench.krDevice.timebaseDac(), 32768);
    EXPECT_EQ(state(kKr80D, "krTuningWritesLeft", 3.0), 3.0);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
}

// With no tuning writes left, no question is asked. The DAC is never moved from 32768, and the
// failing error is still reported.
TEST_F(KrTimebase, KR80DWithoutTuningWritesAsksNothing)
{
    SimBench::instance().state().setNumber(kKr80D, "krTuningWritesLeft", 0.0);
    SuiteRun run(DeviceName::KR80D);
    prompts.clear(); // the station's own questions while the bench connects
    SimBench::instance().setFault("timebaseError", kKr80D, 1.5);
    CalTest* test = run.test("TestTimebase_KR80D");
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(state(kKr80D, "krTimebaseDac", 32768.0), 32768.0);
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("1.50 ppm Fail")));
}

// A step that would take the DAC below 0 stops the steering: the DAC stays where it was and no
// question is asked.
TEST_F(KrTimebase, KR80DDacOutOfRangeOffersNoCorrection)
{
    // The DAC starts near the bottom of its range, so steering out a -1.5 ppm error runs out of
    // room.
    SimBench::instance().state().setNumber(kKr80D, "krTimebaseDac", 100.0);
    SuiteRun run(DeviceName::KR80D);
    prompts.clear(); // the station's own questions while the bench connects
    SimBench::instance().setFault("timebaseError", kKr80D, -1.5);
    CalTest* test = run.test("TestTimebase_KR80D");
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(prompts.count(), 0);
    const QStringList out = run.output(test);
    EXPECT_TRUE(out.contains(QStringLiteral("-1.50 ppm Fail")));
    EXPECT_TRUE(out.contains(QStringLiteral("Timebase DAC out of range: no correction offered")));
    EXPECT_EQ(run.session().bench.krDevice.timebaseDac(), 100);
    // The measurement is still recorded as a point even though no correction is offered.
    EXPECT_EQ(test->testPoints.size(), 1);
}

// A refused write is reported; the test's result stands.
TEST_F(KrTimebase, RefusedWriteIsReported)
{
    SuiteRun run(DeviceName::KR80C);
    prompts.clear(); // the station's own questions while the bench connects
    SimBench::instance().setFault("timebaseError", kKr80C, 1.5);
    // A status fault aimed at one function of the KR80C makes the call that adds the timebase
    // correction return -1.
    vtsim::Fault refuse;
    refuse.name = "status";
    refuse.function = "krAdminAddTimebaseCorrection";
    refuse.target = kKr80C;
    refuse.value = -1;
    SimBench::instance().setFault(refuse);
    CalTest* test = run.test("TestTimebase_KR80C");
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run.run(test));
    // The refusal shows as a line of output. The run still ends with its one failing point.
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("Timebase correction was not written.")));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
}

TEST_F(KrTimebase, NoCarrierFailsWithoutPointsOrQuestion)
{
    SuiteRun run(DeviceName::KR80C);
    prompts.clear(); // the station's own questions while the bench connects
    // The unit sees no carrier, so the run stops before measuring. It records no point and asks no
    // question.
    SimBench::instance().setFault("disconnected", "kr");
    CalTest* test = run.test("TestTimebase_KR80C");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("No RF input detected")));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(prompts.count(), 0);
}

// The not-recommended paragraph appears when the error's size is below 0.25 ppm, whatever its
// sign. 0.24 and -0.249 get it; 0.25 and -0.3 do not.
TEST(KrTimebaseQuestion, NotRecommendedBelowAQuarterPpm)
{
    EXPECT_EQ(TimebaseQuestion(QStringLiteral("KR80C"), 0.25).text(), questionText("KR80C", false));
    EXPECT_EQ(TimebaseQuestion(QStringLiteral("KR80C"), 0.24).text(), questionText("KR80C", true));
    EXPECT_EQ(TimebaseQuestion(QStringLiteral("KR80D"), -0.249).text(),
              questionText("KR80D", true));
    EXPECT_EQ(TimebaseQuestion(QStringLiteral("KR80D"), -0.3).text(), questionText("KR80D", false));
}

// In production mode the KR80C's timebase limit is 0.15 ppm, while the KR80A keeps 1.0. A 0.3 ppm
// error fails the KR80C against 0.15, although the file's limit would pass it. The report shows
// the production limit.
TEST_F(KrTimebase, ProductionLimitScaledAndStrict)
{
    SuiteRun run(DeviceName::KR80C, true);
    prompts.clear(); // the station's own questions while the bench connects
    CalTest* test = run.test("TestTimebase_KR80C");
    ASSERT_EQ(test->limits.size(), 1);
    EXPECT_DOUBLE_EQ(test->limits.first(), 0.15);
    SuiteRun plain(DeviceName::KR80A, true);
    EXPECT_DOUBLE_EQ(plain.test("TestTimebase_KR80A")->limits.first(), 1.0);
    // An error past the production limit fails, the file's would have passed it.
    SimBench::instance().setFault("timebaseError", kKr80C, 0.3);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(run.reportRows(test).first().at(1), QStringLiteral("+/- 0.15"));
}

} // namespace
