// A measuring test's worker held by its DUT at real time: in a call the unit never answers, or
// polling a GPS that never locks. Abort, and closing the session, end it within a second. So does
// an abort in a run's own waits: a generator's settling, the QDX7800's wait before its LO is read.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"
#include "Wait.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using vtsim::SimBench;

// A run that polls the QDX7800's GPS state as a GPS test's watcher does: every 100 ms, for at
// most ten minutes, until the receiver is disciplined.
class GpsPollingTest : public CalTest
{
public:
    GpsPollingTest(Bench* bench, Preferences* prefs)
        : CalTest(bench, prefs, QStringLiteral("GPS"), QStringLiteral("gps"), 0, false, false,
                  false, true)
    {
    }

    bool checkEquipment(bool) override
    {
        missingText.clear();
        return true;
    }
    void writeReport(ReportDocument*) override {}
    void run() override
    {
        for (int poll = 0; poll < 6000; ++poll) {
            if (consumeAbortRequest())
                return;
            ++polls;
            if (bench->qdxDevice.gpsState() == 2)
                break;
            waitMs(100.0);
        }
        testPoints = {TestPoint{}};
        finishRun();
    }

    std::atomic<int> polls{0};
};

enum class Worker
{
    SilentSweep, // the QDX7800 amplitude test, its unit silent once the run is under way
    GpsPolling,  // GpsPollingTest under "gpsNoLock"
};

enum class Stop
{
    Abort,        // the page's Abort
    CloseSession, // the session's tests stopped as its page closes
};

struct StopCase
{
    const char* what;
    Worker worker;
    Stop stop;
};

class WorkerStops : public SuiteBenchTest, public ::testing::WithParamInterface<StopCase>
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
    Preferences prefs;
};

TEST_P(WorkerStops, EndWithinASecond)
{
    const StopCase& c = GetParam();
    SuiteRun run(DeviceName::QDX7800);
    CalTest* test = nullptr;
    std::unique_ptr<GpsPollingTest> gps;
    std::function<bool()> held; // true once the worker waits on the unit
    QElapsedTimer heldFor;
    if (c.worker == Worker::SilentSweep) {
        test = run.test("TestAmplitude_QDX7800", 1);
        // The unit falls silent after the start's connection probe: every call then takes
        // the library's timeout.
        held = [&] {
            if (!heldFor.isValid() && run.output(test).size() >= 2) {
                SimBench::instance().setFault("silent", "QDX");
                heldFor.start();
            }
            return heldFor.isValid() && heldFor.elapsed() >= 1200;
        };
    } else {
        SimBench::instance().setFault("gpsNoLock", "QDX");
        gps = std::make_unique<GpsPollingTest>(&run.session().bench, &prefs);
        test = gps.get();
        held = [&] { return gps->polls >= 5; };
    }
    ASSERT_NE(test, nullptr);
    vtos::setTimeScale(1.0);

    double stoppedWithinMs = 0.0;
    if (c.stop == Stop::Abort) {
        EXPECT_TRUE(run.abortWhen(test, held, &stoppedWithinMs));
    } else {
        test->startTest();
        ASSERT_TRUE(waitUntil(held, 60000));
        ASSERT_TRUE(test->isRunning());
        QElapsedTimer timer;
        timer.start();
        if (gps)
            gps->stopThreads();
        else
            run.session().stopTests();
        stoppedWithinMs = double(timer.nsecsElapsed()) / 1e6;
    }
    EXPECT_FALSE(test->isRunning());
    EXPECT_LT(stoppedWithinMs, 1000.0);
    if (gps)
        gps->stopThreads();
}

INSTANTIATE_TEST_SUITE_P(
    Workers, WorkerStops,
    ::testing::Values(StopCase{"silent_sweep_abort", Worker::SilentSweep, Stop::Abort},
                      StopCase{"silent_sweep_close", Worker::SilentSweep, Stop::CloseSession},
                      StopCase{"gps_polling_abort", Worker::GpsPolling, Stop::Abort},
                      StopCase{"gps_polling_close", Worker::GpsPolling, Stop::CloseSession}),
    caseName<StopCase>);

// A run at real time aborted once it has put out a few lines: each step begins with its wait
// (the generator settling 400 ms at the next input, the QDX7800's 100 ms with its acquisition
// running), so the abort lands in it.
struct RunWaitCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int nth;
};

class RunWaitAborts : public SuiteBenchTest, public ::testing::WithParamInterface<RunWaitCase>
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

TEST_P(RunWaitAborts, EndWithinASecond)
{
    const RunWaitCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className, c.nth);
    ASSERT_NE(test, nullptr);
    vtos::setTimeScale(1.0);
    double stoppedWithinMs = 0.0;
    EXPECT_TRUE(run.abortWhen(
        test, [&] { return run.output(test).size() >= 2; }, &stoppedWithinMs));
    EXPECT_FALSE(test->isRunning());
    EXPECT_LT(stoppedWithinMs, 1000.0);
    if (c.kind == DeviceName::QDX7800) {
        // Stopped, its LO gone from the bench.
        EXPECT_FALSE(
            SimBench::instance().source(SimBench::loSourceId("QDX:78001")).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunWaitAborts,
    ::testing::Values(
        RunWaitCase{"spurious_generator_settle", DeviceName::MZ700A, "TestSpurious_MZ700", 0},
        RunWaitCase{"spurious_qdx_generator_settle", DeviceName::QDX7800, "TestSpurious_QDX7800",
                    1},
        RunWaitCase{"lo_leakage_qdx_wait", DeviceName::QDX7800, "TestLOLeakage_QDX7800", 2}),
    caseName<RunWaitCase>);

} // namespace
