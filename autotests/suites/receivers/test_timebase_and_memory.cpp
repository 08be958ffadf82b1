// The receiver timebase tests with their coarse-tune adjustment, and the DDR memory tests, run
// as the program runs them on the simulated bench, the operator's answers scripted.
#include "CaseName.h"
#include "ReceiverBenchCases.h"

#include "instruments/Bench.h"
#include "session/RizovOziData.h"
#include "suites/receivers/ReceiverTimebaseTest.h"

#include <QElapsedTimer>

#include <cmath>

namespace {

using vtsim::SimBench;

// Arms the simulated bench's "timebaseError" fault for every unit of one family, so the next
// timebase run measures an error of that many ppm.
void timebaseFault(const char* family, double ppm)
{
    SimBench::instance().setFault("timebaseError", family, ppm);
}

// The adjustment questions asked.
int questions(const ScriptedPrompts& prompts)
{
    // Counts every adjustment question the scripted prompts have seen since they were last
    // cleared, not only the latest run's; tests that run twice on one fixture expect the earlier
    // run's question to stay in the count.
    int n = 0;
    for (const ScriptedPrompts::Prompt& p : prompts.asked())
        n += p.title == QLatin1String("Update Correction") ? 1 : 0;
    return n;
}

// Keeps the lines that end with the given text; the tests pass " ppb" to pick out the adjustment's
// step lines from the test's output.
QStringList linesEnding(const QStringList& lines, const char* ending)
{
    QStringList found;
    for (const QString& line : lines) {
        if (line.endsWith(QLatin1String(ending)))
            found.append(line);
    }
    return found;
}

// --- The measurement

struct TimebaseRunCase
{
    // Case label that caseName builds the parameterised test's name from.
    const char* what;
    DeviceName kind;
    const char* className;
    const char* family;
    // Byte offset of the record's "Timebase" section, where the measured error is stored as a
    // double: 824 for the QDX7800 and MZ700 classes, 688 for the NV290 and 1024 for the MZ860.
    int recordOffset;
    // Whether the class asks the "Update Correction" question after measuring; of the four cases
    // only the QDX7800 does not.
    bool asks;
};

using TimebaseRuns = ReceiverBenchCases<TimebaseRunCase>;

// On the untouched bench the error reads 0.00 ppm in one point at 10 MHz with a window of -1 to 1
// ppm. The results file must equal the record byte for byte, and the stored double must be the
// point's own value.
TEST_P(TimebaseRuns, PassOnTheDefaultBenchAndStoreTheError)
{
    const TimebaseRunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    // The answer is queued before the run so that a class that asks gets No and leaves the coarse
    // tune alone.
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(run->output(test), QStringList{QStringLiteral("0.00 ppm Pass")});
    ASSERT_EQ(test->testPoints.size(), 1);
    const TestPoint& p = test->testPoints.first();
    EXPECT_EQ(p.frequency, 10e6);
    EXPECT_EQ(p.min_val, -1.0);
    EXPECT_EQ(p.max_val, 1.0);
    EXPECT_TRUE(p.uses_min && p.uses_max);
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    EXPECT_EQ(run->record().sectionOffset(run->record().section("Timebase")), c.recordOffset);
    EXPECT_EQ(recordDouble(file, c.recordOffset), p.actual_val);
    EXPECT_EQ(questions(prompts), c.asks ? 1 : 0);
    if (c.asks) {
        EXPECT_EQ(prompts.last().title, QStringLiteral("Update Correction"));
        EXPECT_EQ(prompts.last().buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(prompts.last().defaultButton, QMessageBox::No); // Enter writes nothing
    }

    // An error of 1.2 ppm fails.
    timebaseFault(c.family, 1.2);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(run->output(test).last(), QStringLiteral("1.20 ppm Fail"));
    EXPECT_FALSE(test->passed);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, TimebaseRuns,
    ::testing::Values(
        TimebaseRunCase{"QDX7800", DeviceName::QDX7800, "TestTimebase_QDX7800", "QDX", 824, false},
        TimebaseRunCase{"MZ700A", DeviceName::MZ700A, "TestTimebase_MZ700", "MZ", 824, true},
        TimebaseRunCase{"NV290", DeviceName::NV290, "TestTimebase_NV290", "NV", 688, true},
        TimebaseRunCase{"MZ860B", DeviceName::MZ860B, "TestTimebase_MZ860", "MZ", 1024, true}),
    caseName<TimebaseRunCase>);

// 0.3 ppm passes the file's 1 ppm and fails production's 0.15 ppm; an error equal to the limit
// fails.
TEST_F(ReceiverBench, TimebaseLimitsAreStrict)
{
    // Without production limits the file's 1 ppm lets 0.3 ppm pass; with them 0.15 ppm fails it.
    // In both modes the limit is then set to the error's own magnitude. The rerun reads the same
    // value, so a test that failed on an error equal to its limit proves the comparison is strict.
    for (bool production : {false, true}) {
        const auto run = suite(DeviceName::MZ700A, production);
        timebaseFault("MZ", 0.3);
        CalTest* test = run->test("TestTimebase_MZ700");
        prompts.answer(QMessageBox::No);
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(test->passed, !production);

        const double error = test->testPoints.first().actual_val;
        EXPECT_NEAR(error, 0.3, 0.01);
        // A single limit equal to |error|, for example 0.3 for a reading of about 0.3 ppm, puts
        // the reading exactly on the window's edge.
        test->limits = {std::fabs(error)};
        prompts.answer(QMessageBox::No);
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(test->testPoints.first().actual_val, error);
        EXPECT_FALSE(test->passed);
    }
}

TEST_F(ReceiverBench, WithoutTheCarrierNothingIsStored)
{
    // The first run answers No and leaves a record and a file; both are snapshotted so the run
    // without a carrier can be shown to change neither.
    const auto run = suite(DeviceName::MZ700A);
    CalTest* test = run->test("TestTimebase_MZ700");
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run->run(test));
    const QByteArray file = run->resultsFile();
    const QByteArray record = run->record().bytes();

    // The "disconnected" fault on the MZ unit removes the carrier. The run then reports "No RF
    // input detected", clears its points and asks no question.
    SimBench::instance().setFault("disconnected", "MZ:70342");
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(run->output(test).last(), QStringLiteral("No RF input detected"));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(run->record().bytes(), record);
    EXPECT_EQ(run->resultsFile(), file);
    EXPECT_EQ(questions(prompts), 1); // the first run's
}

// --- The adjustment question

TEST_F(ReceiverBench, TheQuestionAdvisesAgainstAdjustingASmallError)
{
    // One case per class; advises says whether the question carries the "not recommended"
    // paragraph. In the shown cases the ±0.045 ppm errors on the MZ classes get it and the 0.055
    // ppm error on the NV290 does not.
    struct Case
    {
        DeviceName kind;
        const char* className;
        const char* family;
        const char* model;
        double ppm;
        bool advises;
    };
    for (const Case& c :
         {Case{DeviceName::MZ700A, "TestTimebase_MZ700", "MZ", "MZ700A", 0.045, true},
          Case{DeviceName::NV290, "TestTimebase_NV290", "NV", "NV290", 0.055, false},
          Case{DeviceName::MZ860C, "TestTimebase_MZ860", "MZ", "MZ860", -0.045, true}}) {
        const auto run = suite(c.kind);
        timebaseFault(c.family, c.ppm);
        // Clearing the prompts makes questions() and last() refer to this case's run alone.
        prompts.clear();
        prompts.answer(QMessageBox::No);
        ASSERT_TRUE(run->run(run->test(c.className)));
        ASSERT_EQ(questions(prompts), 1);
        // The model in the text comes from the case and is not the enum's name: an MZ860C unit is
        // asked about its "MZ860". The whole text is compared character for character, spacing
        // included.
        QString expected = QStringLiteral("Would You like to adjust the 10MHz reference correction "
                                          "for your %1?\n\n")
                               .arg(QLatin1String(c.model));
        if (c.advises)
            expected += QStringLiteral("Based on your test results(passed), the adjustment is "
                                       "not recommended.\n\n");
        expected += QStringLiteral(
            "WARNING: This adjustment should only be made if the timebase on the signal "
            "generator for this test is better than 1 ppb\n\nWARNING: If you choose to make the "
            "adjustment, the software  must be manually restarted to ensure the device is using "
            "the updated reference corrections.");
        EXPECT_EQ(prompts.last().text, expected) << c.className;
    }
}

// --- The adjustment

struct AdjustCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* family;
    // Simulated unit whose state holds "flashCoarseTune"; stores says whether that unit keeps the
    // adjusted tune there.
    const char* unitId;
    bool stores;
};

using TimebaseAdjustments = ReceiverBenchCases<AdjustCase>;

// The NV290 case adjusts the bench's NV device and the others adjust its MZ device; both are
// reached through the AnalyzerDevice interface.
AnalyzerDevice& wrapperOf(SuiteRun& run, const AdjustCase& c)
{
    Bench& bench = run.session().bench;
    return c.kind == DeviceName::NV290 ? static_cast<AnalyzerDevice&>(bench.nvDevice)
                                       : static_cast<AnalyzerDevice&>(bench.mzDevice);
}

// Reads the unit's stored coarse-tune word from the simulator state. An absent entry reads 32768,
// the same as the untouched word, so a result of 32768 does not tell "never stored" from "stored
// 32768".
double storedTune(const AdjustCase& c)
{
    return SimBench::instance().state().number(c.unitId, "flashCoarseTune", 32768.0);
}

// With a 0.3 ppm error and a Yes answer, the adjustment prints five " ppb" step lines. The first
// shows the 300 ppb it starts from and the other four are near zero. The word moves from 32768 to
// about 35168: 2400 counts for 0.3 ppm, or 8000 counts per ppm.
TEST_P(TimebaseAdjustments, YesTunesTheTimebaseInFiveSteps)
{
    const AdjustCase& c = GetParam();
    const auto run = suite(c.kind);
    timebaseFault(c.family, 0.3);
    CalTest* test = run->test(c.className);
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed);
    const QStringList steps = linesEnding(run->output(test), " ppb");
    ASSERT_EQ(steps.size(), 5) << run->output(test).join('\n').toStdString();
    EXPECT_EQ(run->output(test).first(), QStringLiteral("0.30 ppm Pass"));
    EXPECT_NEAR(steps[0].section(' ', 0, 0).toDouble(), 300.0, 0.05);
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(steps[i].section(' ', 0, 0).toDouble(), 0.0, 0.5) << i;

    AnalyzerDevice& unit = wrapperOf(*run, c);
    EXPECT_NEAR(unit.coarseTuneValue(), 35168, 2);
    // Stored in the unit where it keeps one: a reopened unit reloads it.
    EXPECT_EQ(std::fabs(storedTune(c) - 35168) <= 2, c.stores);
    // After the unit is closed and reopened, the MZ units reload the flash value through the MZ
    // device's loadFlashTimebaseCal, which must return 0, and they read about 35168 again.
    unit.close();
    ASSERT_TRUE(unit.open());
    if (c.stores) {
        ASSERT_EQ(run->session().bench.mzDevice.loadFlashTimebaseCal(), 0);
        EXPECT_NEAR(unit.coarseTuneValue(), 35168, 2);
    }
}

// A No answer must leave no step lines, the running word at 32768 and nothing stored.
TEST_P(TimebaseAdjustments, NoLeavesTheUnitAlone)
{
    const AdjustCase& c = GetParam();
    const auto run = suite(c.kind);
    timebaseFault(c.family, 0.3);
    CalTest* test = run->test(c.className);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(linesEnding(run->output(test), " ppb").isEmpty());
    EXPECT_EQ(wrapperOf(*run, c).coarseTuneValue(), 32768);
    EXPECT_EQ(storedTune(c), 32768.0);
}

// The carrier is lost in the third iteration: two steps shown, the second's value stays in the
// running unit, nothing is stored.
TEST_P(TimebaseAdjustments, ALostCarrierStopsWithoutStoring)
{
    const AdjustCase& c = GetParam();
    const auto run = suite(c.kind);
    timebaseFault(c.family, 0.3);
    vtsim::Fault cut;
    cut.name = "disconnected";
    cut.target = c.unitId;
    cut.function = "sweep";
    // The first sweep call is the measurement's and the next two are the first two iterations. The
    // carrier goes with the third iteration's sweep, so two step lines show. The word set by the
    // second step stays in the running unit, and flash keeps the default.
    cut.afterCalls = 3; // the run's sweep, then two iterations
    SimBench::instance().setFault(cut);
    CalTest* test = run->test(c.className);
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(linesEnding(run->output(test), " ppb").size(), 2);
    EXPECT_NEAR(wrapperOf(*run, c).coarseTuneValue(), 35168, 2);
    EXPECT_EQ(storedTune(c), 32768.0);
    // The adjustment's loss does not touch the measurement: 0.3 ppm is inside 1 ppm, so the test
    // still passes.
    EXPECT_TRUE(test->passed);
}

// 5 ppm would move the word past 65535: never wrapped, nothing set or stored.
TEST_P(TimebaseAdjustments, AWordOutOfRangeStops)
{
    const AdjustCase& c = GetParam();
    const auto run = suite(c.kind);
    // At 8000 counts per ppm, 5 ppm adds 40000 to 32768, which gives 72768 and lies past 65535.
    // The run prints the failing measurement and the range message only, and both the running and
    // the stored word stay at 32768.
    timebaseFault(c.family, 5.0);
    CalTest* test = run->test(c.className);
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(run->output(test), QStringList({QStringLiteral("5.00 ppm Fail"),
                                              QStringLiteral("Coarse tune value out of range.")}));
    EXPECT_EQ(wrapperOf(*run, c).coarseTuneValue(), 32768);
    EXPECT_EQ(storedTune(c), 32768.0);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, TimebaseAdjustments,
    ::testing::Values(
        AdjustCase{"MZ700A", DeviceName::MZ700A, "TestTimebase_MZ700", "MZ", "MZ:70342", true},
        AdjustCase{"NV290", DeviceName::NV290, "TestTimebase_NV290", "NV", "NV:29011", false},
        AdjustCase{"MZ860B", DeviceName::MZ860B, "TestTimebase_MZ860", "MZ", "MZ:86031", true}),
    caseName<AdjustCase>);

// --- Aborts

TEST_F(ReceiverBench, AnAbortedTimebaseRunKeepsTheLastOne)
{
    // A first run answered No leaves one point, one file and one question. These are kept so the
    // aborted second run can be shown to change none of them.
    const auto run = suite(DeviceName::MZ860B);
    CalTest* test = run->test("TestTimebase_MZ860");
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run->run(test));
    const QVector<TestPoint> points = test->testPoints;
    const QByteArray file = run->resultsFile();
    timebaseFault("MZ", 0.5);
    // The generator's settling, at real time, keeps the run going while the abort arrives; the
    // abort cuts it short.
    vtos::setTimeScale(1.0);
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&] { finished = true; });
    // The abort condition holds at once. The run never emits testJustFinished, and the earlier
    // point, file and question count stand unchanged.
    EXPECT_TRUE(run->abortWhen(test, [] { return true; }));
    EXPECT_FALSE(finished);
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_EQ(test->testPoints.first().actual_val, points.first().actual_val);
    EXPECT_EQ(run->resultsFile(), file);
    EXPECT_EQ(questions(prompts), 1);
}

// Abort once the operator has said Yes: the adjustment stops before its next step and stores
// nothing; the measured point and file stand, and the run completes with them.
TEST_F(ReceiverBench, AbortDuringTheAdjustmentKeepsTheMeasurement)
{
    const auto run = suite(DeviceName::MZ700A);
    timebaseFault("MZ", 0.3);
    CalTest* test = run->test("TestTimebase_MZ700");
    prompts.answer(QMessageBox::Yes);
    // The generator's settling at the adjustment's start keeps it going while the abort arrives:
    // from the measurement's line on, at real time, which the abort cuts short.
    vtos::setTimeScale(0.05);
    // The bench runs at 0.05 time scale until a line containing "ppm" appears, which is the
    // measurement's result line, and at real time from then on.
    const RealTimeFromLine realTime(test, [](const QString& line) { return line.contains("ppm"); });
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&] { finished = true; });
    // The condition holds once the question has been asked and answered Yes. Here abortWhen
    // returns false and the test finishes: no step line, the measured point kept and passed, the
    // file equal to the record, and the tune untouched both in the unit and in flash.
    EXPECT_FALSE(run->abortWhen(test, [&] { return questions(prompts) >= 1; }));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(linesEnding(run->output(test), " ppb").isEmpty());
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(run->resultsFile(), run->record().bytes());
    EXPECT_EQ(run->session().bench.mzDevice.coarseTuneValue(), 32768);
    EXPECT_EQ(SimBench::instance().state().number("MZ:70342", "flashCoarseTune", 32768.0), 32768.0);
}

// --- DDR memory

struct MemoryCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // deviceType the bench's MZ unit must report for the case: 1 for the MZ700B, 3 for both MZ860B
    // variants.
    int unitType;
};

using MemoryRuns = ReceiverBenchCases<MemoryCase>;

// The memory check prints two lines and makes one point with no limits. It writes no results file
// and leaves the record's bytes as they were. A "ddrFail" fault on the MZ family then turns its
// last line and its point to Fail.
TEST_P(MemoryRuns, PassOnTheDefaultBenchAndFailAFaultyMemory)
{
    const MemoryCase& c = GetParam();
    const auto run = suite(c.kind);
    EXPECT_EQ(run->session().bench.mzDevice.deviceType(), c.unitType);
    CalTest* test = run->test(c.className);
    const QByteArray record = run->record().bytes();
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(run->output(test),
              QStringList({QStringLiteral("Running memory check..."), QStringLiteral("Pass")}));
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_FALSE(test->testPoints.first().uses_min || test->testPoints.first().uses_max);
    EXPECT_TRUE(run->resultsFile().isEmpty());
    EXPECT_EQ(run->record().bytes(), record);

    SimBench::instance().setFault("ddrFail", "MZ");
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(run->output(test).last(), QStringLiteral("Fail"));
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_FALSE(test->testPoints.first().pass);
    EXPECT_FALSE(test->passed);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, MemoryRuns,
    ::testing::Values(MemoryCase{"MZ700B", DeviceName::MZ700B, "TestDDRMemory_MZ700", 1},
                      MemoryCase{"MZ860B", DeviceName::MZ860B, "TestDDRMemory_MZ860", 3},
                      MemoryCase{"MZ860B_option", DeviceName::MZ860BOptIF, "TestDDRMemory_MZ860",
                                 3}),
    caseName<MemoryCase>);

TEST_F(ReceiverBench, TheMz860MemoryTestRefusesAnMz860C)
{
    // The bench description is edited before the session opens, so the MZ860B units report type 4.
    // The MZ860 memory test refuses them with one line and no point.
    const auto run = suite(DeviceName::MZ860B, false, [](nlohmann::json& bench) {
        for (auto& unit : bench["duts"]["MZ"]) {
            if (unit["model"] == "MZ860B")
                unit["type"] = 4;
        }
    });
    ASSERT_EQ(run->session().bench.mzDevice.deviceType(), 4);
    CalTest* test = run->test("TestDDRMemory_MZ860");
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(run->output(test), QStringList{QStringLiteral("Test must be run on an MZ860B.")});
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
}

// At real time the memory check takes seconds: Abort ends it within one, with no point.
TEST_F(ReceiverBench, AbortEndsTheMemoryCheck)
{
    const auto run = suite(DeviceName::MZ700B);
    CalTest* test = run->test("TestDDRMemory_MZ700");
    vtos::setTimeScale(1.0);
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&] { finished = true; });
    double abortedWithinMs = 0.0;
    // The abort condition holds once the first line, "Running memory check...", has been printed.
    // The time from the abort to the end of the run must stay under a second, with neither Pass
    // nor Fail printed.
    EXPECT_TRUE(run->abortWhen(
        test, [&] { return run->output(test).size() >= 1; }, &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, 1000.0);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(test->testPoints.isEmpty());
    const QStringList lines = run->output(test);
    EXPECT_EQ(lines.first(), QStringLiteral("Running memory check..."));
    EXPECT_FALSE(lines.contains(QStringLiteral("Pass")) || lines.contains(QStringLiteral("Fail")));
}

} // namespace
