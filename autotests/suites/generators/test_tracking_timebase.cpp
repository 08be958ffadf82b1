// The tracking generators' timebase tests run as the program runs them, on the simulated bench:
// the equipment check, the verdict in ppm, the operator's correction written into the unit, no
// signal, a refused correction, the receiver as analyzer and the production limit.
#include "CaseName.h"
#include "TrackingBench.h"
#include "WarningLog.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"
#include "suites/generators/TrackingTimebaseTest.h"

#include <cmath>

namespace {

using namespace tracking;
using vtsim::SimBench;

// One parameter per tracking generator model: className picks the test out of the session, model
// is the name the adjustment question uses, and what labels the case.
struct ModelCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* model;
};

// Every parametrised test below runs once for each entry here, so both models must meet the same
// expectations unless a test checks c.kind.
const ModelCase kModels[] = {
    {"HW380A", DeviceName::HW380A, "TestTimebase_HW380A", "HW380A"},
    {"HW17A", DeviceName::HW17A, "TestTimebase_HW17A", "HW17A"},
};

using TrackingTimebase = TrackingCases<ModelCase>;

constexpr const char* kQuiet =
    "Based on your test results(passed), the adjustment is not recommended.\n\n";

// Reads the unit's correction factor from the simulated bench state. The 1.0 default means a
// reading of 1.0 shows that nothing other than a unity factor has been written.
double storedCorrection(DeviceName kind)
{
    return SimBench::instance().state().number(unitOf(kind), "hwTimebaseCorrection", 1.0);
}

// Built without a connected bench, so every piece of equipment the test needs is absent.
TEST_P(TrackingTimebase, NothingConnectedMissesTheUnitAndTheAnalyzer)
{
    const ModelCase& c = GetParam();
    Preferences prefs;
    const std::unique_ptr<ModelSession> session = ModelSession::build(c.kind, &prefs);
    // The session holds exactly two tests, Timebase first and Amplitude second.
    ASSERT_EQ(session->tests.size(), 2);
    EXPECT_EQ(session->tests.at(0)->name, QStringLiteral("Timebase"));
    EXPECT_EQ(session->tests.at(1)->name, QStringLiteral("Amplitude"));
    CalTest* test = SuiteRun::find(*session, c.className);
    ASSERT_NE(dynamic_cast<TrackingTimebaseTest*>(test), nullptr);
    // With nothing connected the check fails, and missingText names each missing item on its own
    // line, the unit before the analyzer.
    EXPECT_FALSE(test->checkEquipment(false));
    EXPECT_EQ(test->missingText, QStringLiteral("Missing DUT\nMissing Spectrum Analyzer\n"));
    EXPECT_EQ(test->page->setupImage(), QStringLiteral(":/lo_leakage.png"));
}

TEST_P(TrackingTimebase, GoodUnitPassesAndTheQuestionAdvisesAgainst)
{
    const ModelCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    // Clearing here and queueing one answer means prompts.count() afterwards counts only the
    // questions the test itself asked.
    prompts.clear(); // the bench's connection asked its own
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    const TestPoint& p = test->testPoints.first();
    // A single point at 1 GHz with limits of -1 and +1 ppm; with no fault set the reading stays
    // within 0.05 ppm of zero.
    EXPECT_DOUBLE_EQ(p.frequency, 1e9);
    EXPECT_DOUBLE_EQ(p.max_val, 1.0);
    EXPECT_DOUBLE_EQ(p.min_val, -1.0);
    EXPECT_LT(std::fabs(p.actual_val), 0.05);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("0.00 ppm Pass"));

    ASSERT_EQ(prompts.count(), 1);
    const ScriptedPrompts::Prompt& q = prompts.last();
    EXPECT_EQ(q.title, QStringLiteral("Update Correction"));
    EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(q.defaultButton, QMessageBox::No); // Enter writes nothing
    EXPECT_EQ(q.text,
              QStringLiteral("Would You like to adjust the 10MHz reference correction for your "
                             "%1?\n\n")
                      .arg(QLatin1String(c.model)) +
                  kQuiet +
                  "WARNING: This adjustment should only be made if the timebase on the spectrum "
                  "analyzer for this test is better than 1 ppb\n\nWARNING: If you choose to make "
                  "the adjustment, the software  must be manually restarted to ensure the device "
                  "is using the updated reference corrections.");
    EXPECT_DOUBLE_EQ(storedCorrection(c.kind), 1.0); // No changes nothing
}

TEST_P(TrackingTimebase, YesCorrectsAnErrorThatTheNextRunNoLongerSees)
{
    const ModelCase& c = GetParam();
    // A 2 ppm error at 1 GHz puts the unit 2000 Hz high, outside the ±1 ppm limits.
    SimBench::instance().setFault("timebaseError", unitOf(c.kind), 2.0);
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    prompts.clear(); // the bench's connection asked its own
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("2.00 ppm Fail")));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_FALSE(prompts.last().text.contains(QLatin1String(kQuiet)));
    // Yes stores the factor that brings the measured 1 000 002 000 Hz back to 1 GHz: 1e9 /
    // 1.000002e9 ≈ 0.999998.
    EXPECT_NEAR(storedCorrection(c.kind), 1e9 / (1e9 + 2000.0), 1e-12);

    // The same SuiteRun and bench are run again. Because the stored correction now cancels the
    // fault, the reading is 0.00 ppm, and No keeps the correction as written.
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("0.00 ppm Pass"));
}

TEST_P(TrackingTimebase, SmallErrorPassesAndStillOffersTheAdjustment)
{
    const ModelCase& c = GetParam();
    // At 0.2 ppm the run is inside the limits, yet the question is still asked, with the
    // passed-test sentence included.
    SimBench::instance().setFault("timebaseError", unitOf(c.kind), 0.2);
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    prompts.clear(); // the bench's connection asked its own
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("0.20 ppm Pass"));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.last().text.contains(QLatin1String(kQuiet)));
}

TEST_P(TrackingTimebase, NoSignalGivesNoPointAndNoQuestion)
{
    const ModelCase& c = GetParam();
    // A -6 dB gain fault leaves the signal on frequency but weak. The test prints the measured
    // line, then reports no RF input, records no point and asks nothing.
    SimBench::instance().setFault("gainError", unitOf(c.kind), -6.0);
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    prompts.clear(); // the bench's connection asked its own
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    const QStringList lines = run.output(test);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Signal measured 1000.000 MHz, -16.3")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("No RF input detected"));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_P(TrackingTimebase, RefusedCorrectionIsReported)
{
    const ModelCase& c = GetParam();
    SimBench::instance().setFault("timebaseError", unitOf(c.kind), 2.0);
    // With refuseAdjust set, answering Yes leads to the refusal message as the last output line,
    // and the stored correction keeps its 1.0 default.
    SimBench::instance().setFault("refuseAdjust", unitOf(c.kind));
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    prompts.clear(); // the bench's connection asked its own
    prompts.answer(QMessageBox::Yes);
    // Captures debug-level messages. Only for HW17A does the refusal also appear there, as the
    // last expectation checks per model.
    WarningLog debug(QtDebugMsg);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(run.output(test).last(), QStringLiteral("Timebase adjust failed."));
    EXPECT_DOUBLE_EQ(storedCorrection(c.kind), 1.0);
    EXPECT_EQ(debug.lines.contains(QStringLiteral("Timebase adjust failed.")),
              c.kind == DeviceName::HW17A);
}

TEST_P(TrackingTimebase, AbortBeforeTheQuestionAnswersNo)
{
    const ModelCase& c = GetParam();
    SimBench::instance().setFault("timebaseError", unitOf(c.kind), 2.0);
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    prompts.clear(); // the bench's connection asked its own
    // Holds the test at its first output line ending in "Fail", which is after the verdict and
    // before the question. Aborting there means no prompt is shown and no correction is written,
    // even with Yes queued.
    HoldAtLine hold(test, [](const QString& line) { return line.endsWith(QLatin1String("Fail")); });
    prompts.answer(QMessageBox::Yes);
    run.abortWhen(test, [&] { return hold.reached(); });
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_DOUBLE_EQ(storedCorrection(c.kind), 1.0);
}

TEST_P(TrackingTimebase, ProductionLimitIsFifteenPercentOfTheFile)
{
    const ModelCase& c = GetParam();
    // Built with the second argument true, the Timebase test's first limit reads 0.15.
    SuiteRun run(c.kind, true);
    EXPECT_DOUBLE_EQ(run.test(c.className)->limits.value(0), 0.15);
}

// Each instance is named by caseName over its ModelCase entry.
INSTANTIATE_TEST_SUITE_P(Models, TrackingTimebase, ::testing::ValuesIn(kModels),
                         caseName<ModelCase>);

// The receiver measures whenever it is open; the page shows its picture only without a lab
// analyzer.
TEST_F(TrackingTest, TimebaseMeasuresOnTheReceiverWhenItIsOpen)
{
    // Loads the bench that includes the receiver, which must be open for it to serve as the
    // analyzer.
    loadReceiverBench();
    SuiteRun run(DeviceName::HW17A);
    Bench& bench = run.session().bench;
    ASSERT_TRUE(bench.mzDevice.open());
    CalTest* test = run.test("TestTimebase_HW17A");
    ASSERT_TRUE(test->checkEquipment(false));
    // With the lab analyzer still present, the page shows the leakage setup picture.
    EXPECT_EQ(test->page->setupImage(), QStringLiteral(":/lo_leakage.png"));
    // Clearing the command log first means the count below covers only this run. Zero "TS;"
    // commands shows the lab analyzer took no sweep while the receiver was open.
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(countCommands(kAnalyzer, "TS;"), 0);

    // Once the lab analyzer is removed, the equipment check still passes on the receiver alone,
    // and the page switches to the unit's own picture.
    run.removeEquipment(StandardType::SpecAn);
    ASSERT_TRUE(test->checkEquipment(false));
    EXPECT_EQ(test->page->setupImage(), QStringLiteral(":/dut-mz700.png"));
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
    EXPECT_EQ(countCommands(kAnalyzer, "TS;"), 0);
}

} // namespace
