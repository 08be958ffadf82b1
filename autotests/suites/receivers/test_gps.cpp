// The receiver GPS tests run as the program runs them on the simulated bench: the connection
// prompt, the watcher's lock, synchronisation and time-out, and Abort or a closing page while it
// waits, the operator's answers scripted and the watcher's clock replaced where it must pass ten
// minutes.
#include "CaseName.h"
#include "ReceiverBenchCases.h"
#include "Wait.h"

#include "session/RizovOziData.h"
#include "suites/receivers/ReceiverGpsTest.h"
#include "suites/receivers/TestGPS_MZ700.h"

#include "SimAnalyzer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using vtsim::SimBench;

// The pane lines are compared exactly, so these strings must match what the GPS test writes.
const QString kWaiting = QStringLiteral("Waiting for lock...");
// The pane shows the locked message as two lines.
const QString kLocked = QStringLiteral("GPS timebase locked.");
const QString kSynchronizing = QStringLiteral("Synchronizing...");
const QString kSynchronized = QStringLiteral("GPS timebase synchronized.");
const QString kTimedOut = QStringLiteral("GPS timebase failed to synchronize.");

// The simulated unit's GPS disciplining switch, as the run left it.
bool gpsUpdateOn(SuiteRun& run, ReceiverDut::Family family, const char* benchFamily)
{
    // The bench names the unit by its family and serial number joined with a colon.
    ReceiverDut unit(run.session().bench, family);
    return vtsim::SimAnalyzer::gpsTimebaseUpdate(std::string(benchFamily) + ":" +
                                                 std::to_string(unit.serialNumber()));
}

// The watcher's clock: each reading moves it on by `step` ms from `start` (wrapping at 2^32).
class SteppedTicks
{
public:
    // The first read returns start, and each read after it adds step. Unsigned atomic addition
    // wraps past 2^32 ms. A 100000 ms step lets the ten-minute wait run out after a few polls
    // instead of ten real minutes.
    SteppedTicks(uint32_t start, uint32_t step) : next(start)
    {
        vtos::setTickSource([this, step] { return next.fetch_add(step); });
    }
    // Clearing the source in the destructor returns later code to the system clock. Copies are
    // barred because the installed lambda holds this.
    ~SteppedTicks() { vtos::setTickSource({}); }
    SteppedTicks(const SteppedTicks&) = delete;
    SteppedTicks& operator=(const SteppedTicks&) = delete;

private:
    std::atomic<uint32_t> next;
};

// The clock reads the listed values in turn, the last repeating.
class ListedTicks
{
public:
    // The list must not be empty; GpsWatch builds one only when its case lists ticks.
    explicit ListedTicks(std::vector<uint32_t> values) : values(std::move(values))
    {
        vtos::setTickSource([this] {
            // The counter is atomic because the watcher reads the clock on its own thread.
            const size_t n = reads.fetch_add(1);
            // this->values is needed because the constructor's parameter of the same name shadows
            // the member. The parameter has already been moved out.
            return this->values[std::min(n, this->values.size() - 1)];
        });
    }
    ~ListedTicks() { vtos::setTickSource({}); }
    ListedTicks(const ListedTicks&) = delete;
    ListedTicks& operator=(const ListedTicks&) = delete;

private:
    std::vector<uint32_t> values;
    std::atomic<size_t> reads{0};
};

// --- Every family on the default bench

struct GpsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    ReceiverDut::Family family;
    const char* benchFamily;
    const char* prompt;
};

using GpsRuns = ReceiverBenchCases<GpsCase>;

// The same checks run for each family's GPS class. It takes no limits, writes no results record
// and needs only the unit.
TEST_P(GpsRuns, CataloguedWithoutLimitsAndNeedOnlyTheDut)
{
    const GpsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className);
    ASSERT_NE(dynamic_cast<ReceiverGpsTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QStringLiteral("GPS"));
    EXPECT_EQ(found->limitsName, QStringLiteral("gps"));
    EXPECT_EQ(found->nLimits, 0);
    EXPECT_TRUE(found->required);
    EXPECT_FALSE(found->isInternal || found->reviewOnFail || found->isFrequencyLimited);
    EXPECT_FALSE(found->writesResultsRecord);
    EXPECT_EQ(bare.missing(c.className), QStringLiteral("Missing DUT\n"));
}

// The test runs twice in one session to show a rerun passes too. Prompts are cleared and the pane
// lines are sliced from the earlier count, so each round sees only its own connect prompt and
// lines.
TEST_P(GpsRuns, LockSynchroniseAndPassOnceEachRun)
{
    const GpsCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        prompts.clear();
        const int shown = run->output(test).size();
        ASSERT_TRUE(run->run(test));
        EXPECT_TRUE(test->passed);
        const QStringList lines = run->output(test).mid(shown);
        if (round == 1) {
            EXPECT_EQ(lines, (QStringList{kWaiting, kLocked, kSynchronizing, kSynchronized}));
        } else {
            // The unit may have synchronised since: the lock line is then left out.
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.first(), kWaiting);
            EXPECT_EQ(lines.last(), kSynchronized);
            EXPECT_EQ(lines.count(kSynchronized), 1);
        }
        ASSERT_EQ(prompts.count(), 1);
        const ScriptedPrompts::Prompt& p = prompts.last();
        EXPECT_TRUE(p.title.isEmpty());
        EXPECT_EQ(p.text, QString::fromLatin1(c.prompt));
        EXPECT_EQ(p.buttons, QMessageBox::Ok);
        EXPECT_EQ(p.defaultButton, QMessageBox::Ok);
        ASSERT_EQ(test->testPoints.size(), 1);
        const TestPoint& point = test->testPoints.first();
        EXPECT_TRUE(point.pass);
        EXPECT_FALSE(point.uses_min || point.uses_max);
        EXPECT_EQ(point.range.lo, 0.0);
        EXPECT_EQ(point.range.hi, 0.0);
        // A passing run leaves the unit's GPS disciplining switch off; a timed-out run leaves it
        // on.
        EXPECT_FALSE(gpsUpdateOn(*run, c.family, c.benchFamily));
        EXPECT_TRUE(run->reportText(test).trimmed().isEmpty());
        EXPECT_TRUE(run->resultsFile().isEmpty());
    }
}

TEST_P(GpsRuns, FailAfterTenMinutesWithoutAFixAndLeaveTheUpdateOn)
{
    const GpsCase& c = GetParam();
    SimBench::instance().reset();
    // The fault keeps the family's unit from ever locking.
    SimBench::instance().setFault("gpsNoLock", c.benchFamily);
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    // The clock starts at 1000 ms and moves 100 s per read. It is installed after the test is
    // found and before it runs.
    SteppedTicks ticks(1000, 100000);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    // With no lock there is no lock line, only the waiting line and the time-out.
    EXPECT_EQ(run.output(test), (QStringList{kWaiting, kTimedOut}));
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_FALSE(test->testPoints.first().pass);
    EXPECT_TRUE(gpsUpdateOn(run, c.family, c.benchFamily));
    EXPECT_TRUE(run.resultsFile().isEmpty());
}

// Both MZ860 variants use the same class and prompt.
INSTANTIATE_TEST_SUITE_P(
    Families, GpsRuns,
    ::testing::Values(GpsCase{"QDX7800", DeviceName::QDX7800, "TestGPS_QDX7800",
                              ReceiverDut::Family::QDX, "QDX", "Connect GPS to QDX7800 SMA port."},
                      GpsCase{"MZ700A", DeviceName::MZ700A, "TestGPS_MZ700",
                              ReceiverDut::Family::MZ, "MZ", "Connect GPS to MZ700A SMA port."},
                      GpsCase{"NV290", DeviceName::NV290, "TestGPS_NV290", ReceiverDut::Family::NV,
                              "NV", "Connect GPS to NV290 SMA port."},
                      GpsCase{"MZ860B", DeviceName::MZ860B, "TestGPS_MZ860",
                              ReceiverDut::Family::MZ, "MZ", "Connect GPS to MZ860 SMA port."},
                      GpsCase{"MZ860C_option", DeviceName::MZ860COptIF, "TestGPS_MZ860",
                              ReceiverDut::Family::MZ, "MZ", "Connect GPS to MZ860 SMA port."}),
    caseName<GpsCase>);

// --- What the unit reports, and when

struct WatchCase
{
    const char* what;
    const char* states;          // the unit's GPS states, poll by poll
    std::vector<uint32_t> ticks; // the watcher's clock; empty: the system's
    QStringList lines;
    bool passes;
};

using GpsWatch = ReceiverBenchCases<WatchCase>;

TEST_P(GpsWatch, ReportLockOnceAndJudgeByTheTenMinutes)
{
    const WatchCase& c = GetParam();
    // Only the first MZ unit's states change; the rest of the built-in bench stays as it is.
    const auto run = suite(DeviceName::MZ700A, false, [&](nlohmann::json& bench) {
        firstUnit(bench, "MZ")["properties"]["gps"] = c.states;
    });
    CalTest* test = run->test("TestGPS_MZ700");
    std::unique_ptr<ListedTicks> ticks;
    // Without listed ticks the watcher keeps the system's clock.
    if (!c.ticks.empty())
        ticks = std::make_unique<ListedTicks>(c.ticks);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(run->output(test), c.lines);
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_EQ(test->testPoints.first().pass, c.passes);
    EXPECT_EQ(test->passed, c.passes);
}

// A lock line appears once, however many state-1 polls come. Codes 0, 3, -1 and 7 keep waiting,
// and only state 2 ends it. Elapsed time is taken by unsigned subtraction. From 0xFFFFFF00, a read
// of 100 is 356 ms in, and a read of 600000 is 600256 ms in, past the limit. Reading 600001 first
// fails even on state 2, so time is judged before the state.
INSTANTIATE_TEST_SUITE_P(
    States, GpsWatch,
    ::testing::Values(
        WatchCase{"disciplined_at_once", "2", {}, {kWaiting, kSynchronized}, true},
        WatchCase{"locked_for_three_polls",
                  "1,1,1,2",
                  {},
                  {kWaiting, kLocked, kSynchronizing, kSynchronized},
                  true},
        WatchCase{"still_waiting_codes", "0,3,-1,7,2", {}, {kWaiting, kSynchronized}, true},
        // Exactly ten minutes is still in time; a poll past them ends the wait even on state 2.
        WatchCase{"at_the_limit", "0,0,2", {0, 600000}, {kWaiting, kSynchronized}, true},
        WatchCase{"past_the_limit_on_state_2", "2", {0, 600001}, {kWaiting, kTimedOut}, false},
        // The tick count wraps during the wait.
        WatchCase{"across_the_wrap",
                  "0",
                  {0xFFFFFF00u, 0xFFFFFFFFu, 100u, 600000u},
                  {kWaiting, kTimedOut},
                  false},
        WatchCase{"within_the_wrap",
                  "0,0,0,2",
                  {0xFFFFFF00u, 0xFFFFFFFFu, 100u},
                  {kWaiting, kSynchronized},
                  true}),
    caseName<WatchCase>);

// --- Abort, closing the page, and a watcher that cannot start

enum class Stop
{
    Abort,
    CloseSession,
};

struct StopCase
{
    const char* what;
    Stop stop;
};

using GpsStops = ReceiverBenchCases<StopCase>;

// A first run with stepped ticks times out and leaves one point. The block then removes the
// stepped clock so the second run waits in real time.
TEST_P(GpsStops, EndTheWaitWithinASecondWithoutAPoint)
{
    const StopCase& c = GetParam();
    SimBench::instance().reset();
    SimBench::instance().setFault("gpsNoLock", "MZ");
    SuiteRun run(DeviceName::MZ700A);
    CalTest* test = run.test("TestGPS_MZ700");
    {
        SteppedTicks ticks(0, 100000);
        ASSERT_TRUE(run.run(test));
        ASSERT_EQ(test->testPoints.size(), 1);
    }
    // The fixture runs at time scale 0. Real time is restored so the watcher is truly mid-wait
    // when it is stopped.
    vtos::setTimeScale(1.0);
    // Two waiting lines are needed: one from the earlier run and one from this run.
    const auto waiting = [&] { return run.output(test).count(kWaiting) >= 2; };
    int finished = 0;
    QObject::connect(test, &CalTest::testJustFinished, test, [&] { ++finished; });
    double stoppedWithinMs = 0.0;
    if (c.stop == Stop::Abort) {
        EXPECT_TRUE(run.abortWhen(test, waiting, &stoppedWithinMs));
    } else {
        test->startTest();
        ASSERT_TRUE(waitUntil(waiting, hangGuardMs(10000)));
        QElapsedTimer timer;
        timer.start();
        // Closing the session's tests is timed from the call to show that stopping does not wait
        // for the watcher's ten minutes.
        run.session().stopTests();
        stoppedWithinMs = double(timer.nsecsElapsed()) / 1e6;
    }
    EXPECT_LT(stoppedWithinMs, timeBoundMs(1000));
    EXPECT_FALSE(test->isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
    // Only the earlier run's time-out line is present; the stopped run added none.
    EXPECT_EQ(run.output(test).count(kTimedOut), 1); // the earlier run's
    // The earlier run's point stays; the aborted one adds none.
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_TRUE(gpsUpdateOn(run, ReceiverDut::Family::MZ, "MZ"));
}

INSTANTIATE_TEST_SUITE_P(Stops, GpsStops,
                         ::testing::Values(StopCase{"abort", Stop::Abort},
                                           StopCase{"close_session", Stop::CloseSession}),
                         caseName<StopCase>);

// Each cycle aborts as soon as the run starts. Each must stop within a second, and since no run
// completes no point is ever added.
TEST_F(ReceiverBench, TwentyStartAbortCyclesNeverHang)
{
    const auto run = suite(DeviceName::MZ700A);
    SimBench::instance().setFault("gpsNoLock", "MZ");
    CalTest* test = run->test("TestGPS_MZ700");
    vtos::setTimeScale(1.0);
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        double stoppedWithinMs = 0.0;
        ASSERT_TRUE(run->abortWhen(
            test, [] { return true; }, &stoppedWithinMs, hangGuardMs(10000)));
        EXPECT_LT(stoppedWithinMs, timeBoundMs(1000));
        EXPECT_FALSE(test->isRunning());
    }
    EXPECT_TRUE(test->testPoints.isEmpty());
}

TEST_F(ReceiverBench, AbortAtTheConnectPromptStartsNoWatcher)
{
    const auto run = suite(DeviceName::NV290);
    CalTest* test = run->test("TestGPS_NV290");
    auto* gps = static_cast<ReceiverGpsTest*>(test);
    // The operator answers the prompt; the worker is then held until Abort is pressed.
    std::atomic<bool> answered{false};
    // The direct connection runs the slot on the worker's own thread, holding the worker inside
    // the prompt until Abort cancels it. The flag is atomic because it is set there and read on
    // the test's thread.
    QObject::connect(
        gps, &ReceiverGpsTest::connectGPS, gps,
        [&] {
            answered = true;
            while (!vtos::cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        Qt::DirectConnection);
    int finished = 0;
    QObject::connect(test, &CalTest::testJustFinished, test, [&] { ++finished; });
    prompts.clear(); // the bench's connection asked its own
    EXPECT_TRUE(run->abortWhen(test, [&] { return answered.load(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().text, QStringLiteral("Connect GPS to NV290 SMA port."));
    // The waiting line is missing, so the watcher never started after the prompt was abandoned.
    EXPECT_FALSE(run->output(test).contains(kWaiting));
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(test->testPoints.isEmpty());
}

// A GPS test whose system has no thread left for the watcher.
class ThreadlessGps : public TestGPS_MZ700
{
public:
    using TestGPS_MZ700::TestGPS_MZ700;

protected:
    // This throws the same error std::thread throws when no thread can be made. The run must catch
    // it, write the failure line, add no point and still finish once.
    std::thread startWatcher() override
    {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

TEST_F(ReceiverBench, AWatcherThatCannotStartFailsTheRun)
{
    const auto run = suite(DeviceName::MZ700A);
    Preferences prefs;
    // The test is built straight from the session's bench and record rather than taken from the
    // catalogue.
    ThreadlessGps test(&run->session().bench, &prefs, &run->record());
    int finished = 0;
    QObject::connect(&test, &CalTest::testJustFinished, &test, [&] { ++finished; });
    ASSERT_TRUE(run->run(&test));
    EXPECT_EQ(run->output(&test),
              (QStringList{kWaiting, QStringLiteral("GPS watcher could not start.")}));
    EXPECT_TRUE(test.testPoints.isEmpty());
    EXPECT_FALSE(test.passed);
    EXPECT_EQ(finished, 1);
}

// Destroying the test mid-wait must end its threads within a second instead of blocking for the
// rest of the wait.
TEST_F(ReceiverBench, AGpsTestDestroyedWhileWaitingEndsItsThreads)
{
    const auto run = suite(DeviceName::MZ700A);
    SimBench::instance().setFault("gpsNoLock", "MZ");
    Preferences prefs;
    auto test = std::make_unique<TestGPS_MZ700>(&run->session().bench, &prefs, &run->record());
    vtos::setTimeScale(1.0);
    QStringList lines;
    // The test is made outside the catalogue, so its lines are caught from its text signal
    // directly.
    QObject::connect(test.get(), &CalTest::addText, test.get(),
                     [&](const QString& line) { lines.append(line); });
    test->startTest();
    ASSERT_TRUE(waitUntil([&] { return lines.contains(kWaiting); }, hangGuardMs(10000)));
    QElapsedTimer timer;
    timer.start();
    test.reset();
    EXPECT_LT(timer.elapsed(), timeBoundMs(1000));
}

} // namespace
