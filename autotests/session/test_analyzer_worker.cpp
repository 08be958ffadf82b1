// An analyzer wrapper used from a test's worker: its rejected-I/Q warning reaches the GUI thread
// through the test, and an abort or a closing page ends a worker that waits in that warning or
// in a silent unit's call within a second.
#include "ScriptedPrompts.h"
#include "TestPage.h"
#include "Wait.h"

#include "core/Preferences.h"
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

// A test whose run is one piece of device work.
class DeviceWork : public CalTest
{
public:
    DeviceWork(Bench* bench, Preferences* prefs, std::function<void(Bench&)> work)
        : CalTest(bench, prefs, QStringLiteral("Device work"), QString(), 0, false, false, false,
                  true),
          work(std::move(work))
    {
    }
    ~DeviceWork() override { stopThreads(); }
    bool checkEquipment(bool) override { return true; }
    void writeReport(ReportDocument*) override {}
    void run() override
    {
        started = true;
        work(*bench);
        if (!consumeAbortRequest())
            emit testJustFinished();
        finished = true;
    }

    std::function<void(Bench&)> work;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
};

class AnalyzerWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedScale = vtos::timeScale();
        vtsim::SimBench::instance().reset();
        ASSERT_TRUE(bench.nvDevice.open());
        bench.mzDevice.kind = DeviceName::MZ700A;
        ASSERT_TRUE(bench.mzDevice.open());
    }
    void TearDown() override
    {
        test.reset();
        bench.closeAllDevices();
        vtsim::SimBench::instance().reset();
        vtos::setTimeScale(savedScale);
    }
    void make(std::function<void(Bench&)> work)
    {
        test = std::make_unique<DeviceWork>(&bench, &prefs, std::move(work));
        view.page = test->page;
    }

    Bench bench;
    Preferences prefs;
    ScriptedPrompts prompts;
    std::unique_ptr<DeviceWork> test;
    TestPage view{nullptr};
    double savedScale = 1.0;
};

void rejectedIq(Bench& bench)
{
    bench.nvDevice.configureIq(1e9, 16, 20e6); // more bandwidth than the 3.125 MHz stream
}

TEST_F(AnalyzerWorker, RejectedIqOnTheWorkerIsAWarningOnTheTestPage)
{
    make(rejectedIq);
    view.startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return test->finished.load(); }));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Configuration cannot be applied"));
    EXPECT_EQ(prompts.last().parent, test->page);
}

// The worker waits in the warning (the GUI thread has not turned its loop yet) or in a silent
// unit's call; Abort and the closing page end it within a second and ask nothing.
TEST_F(AnalyzerWorker, AbortOrCloseEndsAWorkerWaitingInADeviceWithinASecond)
{
    struct Case
    {
        const char* what;
        std::function<void(Bench&)> work;
        bool byClose;
    };
    const auto silentSweep = [](Bench& b) {
        vtsim::SimBench::instance().setFault("silent", "MZ");
        for (int i = 0; i < 5; ++i)
            b.mzDevice.sweepPeak(1e9, 1e6, 10e3, 10e3, 0, 0, 0, 1, 2, 0, 0);
    };
    const Case cases[] = {{"warning, abort", rejectedIq, false},
                          {"warning, close", rejectedIq, true},
                          {"silent sweeps, abort", silentSweep, false},
                          {"silent sweeps, close", silentSweep, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtos::setTimeScale(1.0);
        vtsim::SimBench::instance().clearFaults();
        if (!bench.mzDevice.isOpen()) {
            ASSERT_TRUE(bench.mzDevice.open());
        }
        prompts.clear();
        make(c.work);
        test->startTest();
        // Without turning the event loop, so that a warning stays pending.
        QElapsedTimer spin;
        spin.start();
        while (!test->started && spin.elapsed() < 5000)
            QThread::msleep(1);
        QThread::msleep(50);
        QElapsedTimer timer;
        timer.start();
        if (c.byClose)
            test.reset();
        else
            test->abortTest();
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(prompts.count(), 0);
        if (test) {
            EXPECT_FALSE(test->isRunning());
        }
    }
}

} // namespace
