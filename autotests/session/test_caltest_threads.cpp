// The test base class on its threads: runs, prompts, abort, completion, alert, autosave and
// destruction while a worker waits, driven by a scripted test.
#include "CaseName.h"
#include "ScriptedTest.h"
#include "TestPage.h"

#include "core/Preferences.h"
#include "instruments/Bench.h"
#include "session/CalibrationSession.h"

#include "ScriptedPrompts.h"
#include "Wait.h"
#include "vt_os.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using Step = ScriptedTest::Step;

namespace {

// Records the alert's tones, which sound on the alert thread.
class ToneRecorder
{
public:
    // One sounded tone: its pitch, its length as passed to the observer, and the thread that
    // sounded it. This lets a test check that all tones of one alert came from one thread other
    // than its own.
    struct Tone
    {
        unsigned hz;
        unsigned ms;
        std::thread::id thread;
    };

    ToneRecorder()
    {
        // The observer runs on whichever thread sounds the tone, hence the mutex. It captures
        // this, so it must be cleared before the recorder goes.
        vtos::setToneObserver([this](unsigned hz, unsigned ms) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tones.push_back({hz, ms, std::this_thread::get_id()});
        });
    }
    // Clearing the observer stops later tones from reaching a destroyed recorder.
    ~ToneRecorder() { vtos::setToneObserver(nullptr); }

    // Returns a copy taken under the lock, so a caller can read it while tones are still being
    // added.
    std::vector<Tone> tones() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tones;
    }
    int count() const { return static_cast<int>(tones().size()); }

private:
    mutable std::mutex m_mutex;
    std::vector<Tone> m_tones;
};

// A KR80A calibration session whose two print hooks do nothing, so a test can build one and fill
// its test list by hand.
class TestSession : public CalibrationSession
{
public:
    TestSession(Preferences* prefs) : CalibrationSession(DeviceName::KR80A, prefs) {}
    void printCalibrationReport(FacilityInfo*, bool, bool) override {}
    void printCalibrationCert(FacilityInfo*) override {}
};

// Spins without turning the event loop, so that a prompt the worker posted stays pending.
bool spinUntil(const std::atomic<bool>& flag)
{
    // Uses wall time and sleeps rather than processing events. It stops after 5 s.
    QElapsedTimer timer;
    timer.start();
    while (!flag && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns the flag's last value, so a timeout comes back as false.
    return flag;
}

// Fixture for one ScriptedTest at a time. prompts records every question put to the operator, and
// the tests read its count and last entry.
class CalTestThreads : public ::testing::Test
{
protected:
    void make(QVector<Step> script, bool reviewOnFail = false)
    {
        test = std::make_unique<ScriptedTest>(&bench, &prefs, std::move(script), reviewOnFail);
        // The tab id is the first argument of every updateButtonStatus the tests compare, so 4
        // shows the signal is this test's own.
        test->tabId = 4;
        // The view must follow the page of the test just made, since each make builds a new page.
        view.page = test->page;
    }

    void TearDown() override
    {
        // Stops the test's threads before the members are destroyed. A test that has already reset
        // its pointer has nothing left to stop.
        if (test)
            test->stopThreads();
    }

    // Clicks the button rather than calling startTest, so the page's own path is exercised,
    // including the equipment check.
    void start() { view.startButton()->click(); }
    bool completed()
    {
        // Relies on testPerformed, which an aborted run leaves false (as the abort tests assert).
        // So this comes back false when a run is aborted. A test that starts again must clear the
        // flag first.
        return waitUntil([&] { return test->testPerformed; });
    }
    bool outputEndsWith(const QString& line)
    {
        // value on index -1 gives an empty string, so an empty pane never matches a non-empty
        // line. The wait lets queued output lines from the worker reach the pane.
        return waitUntil([&] { return view.output().value(view.output().size() - 1) == line; });
    }

    Bench bench;
    Preferences prefs;
    ScriptedPrompts prompts;
    std::unique_ptr<ScriptedTest> test;
    TestPage view{nullptr};
};

} // namespace

TEST_F(CalTestThreads, RunsOnItsWorkerWithProgressInOrder)
{
    make({Step::Pass, Step::Pass, Step::Pass});
    QSignalSpy status(test.get(), &CalTest::updateButtonStatus);
    start();
    ASSERT_TRUE(completed());

    // runThread was stored from inside run, so inequality shows run did not execute on the test
    // thread.
    EXPECT_NE(test->state->runThread.load(), QThread::currentThreadId());
    EXPECT_FALSE(test->isRunning());
    EXPECT_TRUE(outputEndsWith(QStringLiteral("Point 3 Pass")));
    // Compared only after the wait above, because the lines arrive as queued signals and may lag
    // the completion flag.
    EXPECT_EQ(view.output(),
              QStringList({"Starting", "Point 1 Pass", "Point 2 Pass", "Point 3 Pass"}));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(test->testPoints.size(), 3);
    EXPECT_EQ(view.status(), QStringLiteral("Passed"));
    EXPECT_TRUE(view.startButton()->isEnabled());
    EXPECT_FALSE(view.abortButton()->isEnabled());
    // Exactly one status update, sent at completion; progress lines send none.
    ASSERT_EQ(status.count(), 1);
    // Tab, passed, a flag that is true in every case, then reviewOnFail (false here).
    EXPECT_EQ(status.at(0), QVariantList({4, true, true, false}));
}

// One completion case: its script, whether a failure goes to review, and the expected pass flag
// and status text.
struct VerdictCase
{
    const char* what;
    QVector<Step> script;
    bool reviewOnFail;
    bool passed;
    const char* status;
};

// Prints only the case's text in failure messages, instead of gtest's byte dump of the struct.
void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.what;
}

class CalTestVerdict : public CalTestThreads, public ::testing::WithParamInterface<VerdictCase>
{
};

TEST_P(CalTestVerdict, FollowsTheCompletionRule)
{
    const VerdictCase& c = GetParam();
    make(c.script, c.reviewOnFail);
    QSignalSpy status(test.get(), &CalTest::updateButtonStatus);
    start();
    ASSERT_TRUE(completed()) << c.what;
    EXPECT_EQ(test->passed, c.passed) << c.what;
    EXPECT_EQ(view.status(), QString::fromLatin1(c.status)) << c.what;
    ASSERT_EQ(status.count(), 1);
    // The last argument follows reviewOnFail even when the run passed.
    EXPECT_EQ(status.at(0), QVariantList({4, c.passed, true, c.reviewOnFail})) << c.what;
}

// caseName turns "one fails, review" into OneFailsReview. "no points" shows that an empty run is a
// failure, and with reviewOnFail it is sent to Review instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalTestVerdict,
    ::testing::Values(
        VerdictCase{"all pass", {Step::Pass, Step::Pass}, false, true, "Passed"},
        VerdictCase{"no points", {}, false, false, "Failed"},
        VerdictCase{"no points, review", {}, true, false, "Review"},
        VerdictCase{"one fails", {Step::Pass, Step::Fail, Step::Pass}, false, false, "Failed"},
        VerdictCase{"one fails, review", {Step::Fail, Step::Pass}, true, false, "Review"}),
    caseName<VerdictCase>);

TEST_F(CalTestThreads, PromptIsAnsweredOnTheGuiThreadWhileTheWorkerWaits)
{
    // The operator will answer Yes. The worker writes "Answer Yes" where the second point's line
    // would be.
    prompts.answer(QMessageBox::Yes);
    make({Step::Pass, Step::Prompt, Step::Pass});
    start();
    ASSERT_TRUE(completed());

    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Scripted"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Connect the cable."));
    // The slot ran on this thread, the GUI thread, while the worker sat in the emit.
    EXPECT_EQ(test->state->promptThread.load(), QThread::currentThreadId());
    EXPECT_TRUE(outputEndsWith(QStringLiteral("Point 3 Pass")));
    EXPECT_EQ(view.output(),
              QStringList({"Starting", "Point 1 Pass", "Answer Yes", "Point 3 Pass"}));
}

TEST_F(CalTestThreads, AbortBetweenPointsStopsWithoutResultAlertOrAutosave)
{
    // The recorder is installed before the run, so any alert tone would be counted.
    ToneRecorder tones;
    prefs.isTestEndedAlert = true;
    prefs.isAutosaveSessions = true;
    make({Step::Pass, Step::HoldUntilAbort, Step::Pass});
    QSignalSpy status(test.get(), &CalTest::updateButtonStatus);
    QSignalSpy saves(test.get(), &CalTest::saveSession);

    start();
    ASSERT_TRUE(waitUntil([&] { return test->state->holding.load(); }));
    // The check right after the click does not wait, so the click itself must leave the worker
    // stopped.
    view.abortButton()->click();

    EXPECT_FALSE(test->isRunning());
    EXPECT_TRUE(outputEndsWith(QStringLiteral("Test aborted")));
    EXPECT_EQ(view.output(), QStringList({"Starting", "Point 1 Pass", "Test aborted"}));
    EXPECT_EQ(view.status(), QStringLiteral("Aborted"));
    EXPECT_TRUE(view.startButton()->isEnabled());
    EXPECT_FALSE(view.abortButton()->isEnabled());
    // An aborted run is not a completion. There is no status update, no autosave request, no tone
    // and no points.
    EXPECT_FALSE(test->testPerformed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(tones.count(), 0);
}

TEST_F(CalTestThreads, AbortOfARerunKeepsThePreviousResult)
{
    make({Step::Pass});
    start();
    ASSERT_TRUE(completed());
    // A script changed between runs is read when the next run starts. This one would fail if it
    // finished.
    test->script = {Step::Fail, Step::HoldUntilAbort, Step::Fail};
    start();
    ASSERT_TRUE(waitUntil([&] { return test->state->holding.load(); }));
    view.abortButton()->click();

    EXPECT_TRUE(outputEndsWith(QStringLiteral("Test aborted")));
    // The aborted rerun leaves the first run's verdict and its single passing point in place.
    EXPECT_EQ(view.status(), QStringLiteral("Passed"));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_TRUE(test->testPoints[0].pass);
}

TEST_F(CalTestThreads, AbortAfterTheLastCheckLetsTheRunComplete)
{
    make({Step::Pass, Step::Pass});
    // The abort will arrive after every point has been gathered.
    test->holdAfterLastCheck = true;
    QSignalSpy status(test.get(), &CalTest::updateButtonStatus);
    start();
    ASSERT_TRUE(waitUntil([&] { return test->state->holding.load(); }));
    view.abortButton()->click();

    // An abort after the last point does not stop the run. It finishes, reports Passed, and writes
    // no abort line.
    ASSERT_TRUE(completed());
    EXPECT_TRUE(outputEndsWith(QStringLiteral("Point 2 Pass")));
    EXPECT_FALSE(view.output().contains(QStringLiteral("Test aborted")));
    EXPECT_EQ(view.status(), QStringLiteral("Passed"));
    EXPECT_TRUE(view.startButton()->isEnabled());
    EXPECT_EQ(status.count(), 1);
}

TEST_F(CalTestThreads, AbortThenStartAgainRunsInFull)
{
    // A request that no run consumed, first from an abort after the last check, then from an
    // abort with no run at all, must not stop the next run.
    make({Step::Pass, Step::Pass});
    test->holdAfterLastCheck = true;
    start();
    ASSERT_TRUE(waitUntil([&] { return test->state->holding.load(); }));
    view.abortButton()->click();
    ASSERT_TRUE(completed());

    test->holdAfterLastCheck = false;
    // Cleared by hand, so completed waits for this run instead of seeing the previous run's flag.
    test->testPerformed = false;
    start();
    ASSERT_TRUE(completed());
    EXPECT_EQ(test->testPoints.size(), 2);

    // With no DUT, start runs no worker, yet Abort is enabled. The click leaves a request that no
    // run consumes.
    test->dutPresent = false;
    start();
    ASSERT_TRUE(view.abortButton()->isEnabled());
    view.abortButton()->click();
    EXPECT_TRUE(view.startButton()->isEnabled());

    test->dutPresent = true;
    test->testPerformed = false;
    start();
    ASSERT_TRUE(completed());
    // Three runs: the held one, the full rerun and the last one. The no-DUT start never reached
    // run, and two points show that neither leftover request cut a run short.
    EXPECT_EQ(test->state->runs.load(), 3);
    EXPECT_EQ(test->testPoints.size(), 2);
    EXPECT_EQ(view.status(), QStringLiteral("Passed"));
}

TEST_F(CalTestThreads, MissingDutStartsNoThread)
{
    make({Step::Pass});
    test->dutPresent = false;
    QSignalSpy lost(test.get(), &CalTest::dutDisconnected);
    QSignalSpy status(test.get(), &CalTest::updateButtonStatus);
    start();

    // The missing DUT is signalled once, and the check's text is kept for the page.
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(test->isRunning());
    EXPECT_EQ(test->missingText, QStringLiteral("Missing DUT\n"));
    EXPECT_TRUE(view.startButton()->isEnabled());
    // The status label still reads In Progress, although no run started.
    EXPECT_EQ(view.status(), QStringLiteral("In Progress"));
    // Turning the loop once lets any queued work run before the run count and the spy are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(test->state->runs.load(), 0);
    EXPECT_EQ(status.count(), 0);
    EXPECT_FALSE(test->testPerformed);
}

TEST_F(CalTestThreads, AutosaveIsRequestedOncePerCompletion)
{
    prefs.isAutosaveSessions = true;
    make({Step::Pass});
    QSignalSpy saves(test.get(), &CalTest::saveSession);
    start();
    ASSERT_TRUE(completed());
    EXPECT_EQ(saves.count(), 1);
    // Reset so the second completed waits for the second run.
    test->testPerformed = false;
    start();
    ASSERT_TRUE(completed());
    QCoreApplication::processEvents();
    EXPECT_EQ(saves.count(), 2);

    prefs.isAutosaveSessions = false;
    test->testPerformed = false;
    start();
    ASSERT_TRUE(completed());
    // With the preference off, no further request is made. The spy's count stays at two.
    EXPECT_EQ(saves.count(), 2);
}

TEST_F(CalTestThreads, AlertSoundsThreeTonesAndASecondCompletionWaitsForTheFirst)
{
    const double scale = vtos::timeScale();
    vtos::setTimeScale(0.05); // one alert lasts about 300 ms
    ToneRecorder tones;
    prefs.isTestEndedAlert = true;
    make({});
    // There is no script. A single passing point is set directly, so testCompleted has a result to
    // report without any run.
    TestPoint point;
    point.pass = true;
    test->testPoints = {point};

    test->testCompleted();
    // The first call returns while its alert is still sounding on another thread, so fewer than
    // three tones have been heard.
    EXPECT_LT(tones.count(), 3);
    test->testCompleted(); // waits on this thread until the first alert has ended
    // At least three tones once the second call returns: the first alert ended before the second
    // one began.
    EXPECT_GE(tones.count(), 3);
    ASSERT_TRUE(waitUntil([&] { return tones.count() == 6; }));
    test->stopThreads();
    vtos::setTimeScale(scale);

    const std::vector<ToneRecorder::Tone> heard = tones.tones();
    ASSERT_EQ(heard.size(), 6u);
    for (const ToneRecorder::Tone& tone : heard) {
        EXPECT_EQ(tone.hz, 440u);
        EXPECT_EQ(tone.ms, 1000u);
    }
    // Tones 0 to 2 form one alert on one thread, not the test's. Tones 3 to 5 form the second
    // alert, also on a single thread.
    EXPECT_EQ(heard[0].thread, heard[2].thread);
    EXPECT_NE(heard[0].thread, std::this_thread::get_id());
    EXPECT_EQ(heard[3].thread, heard[5].thread);
}

TEST_F(CalTestThreads, AbortWhileTheWorkerWaitsInAPromptAnswersItsDefault)
{
    prompts.answer(QMessageBox::Yes);
    make({Step::Pass, Step::Prompt, Step::Pass});
    start();
    // spinUntil keeps the loop from turning, so the worker's queued question is still pending when
    // Abort is clicked.
    ASSERT_TRUE(spinUntil(test->state->inPrompt));

    QElapsedTimer timer;
    timer.start();
    view.abortButton()->click();
    EXPECT_LT(timer.elapsed(), timeBoundMs(1000));
    EXPECT_FALSE(test->isRunning());
    // The question was never shown. The worker went on with the preset No, which is why "Answer
    // No" comes before the abort line.
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(outputEndsWith(QStringLiteral("Test aborted")));
    EXPECT_EQ(view.output(),
              QStringList({"Starting", "Point 1 Pass", "Answer No", "Test aborted"}));
}

TEST_F(CalTestThreads, SessionDestroyedWhileAWorkerWaitsInAPromptReturnsInBoundedTime)
{
    auto session = std::make_unique<TestSession>(&prefs);
    // Both tests are added to the session's list, and nothing here deletes them. The first is left
    // waiting in its question, so resetting the session is the only way out for its worker.
    auto* waiting = new ScriptedTest(&session->bench, &prefs, {Step::Prompt, Step::Pass});
    session->tests.append(waiting);
    session->tests.append(new ScriptedTest(&session->bench, &prefs, {Step::Pass}));
    // A copy of the shared state outlives the double, so the answer can still be read after the
    // session is gone.
    const std::shared_ptr<ScriptedTest::State> state = waiting->state;
    TestPage{waiting->page}.startButton()->click();
    ASSERT_TRUE(spinUntil(state->inPrompt));

    QElapsedTimer timer;
    timer.start();
    session.reset();
    EXPECT_LT(timer.elapsed(), timeBoundMs(1000));
    EXPECT_EQ(prompts.count(), 0);
    // No question was shown, and the worker left with the preset answer.
    EXPECT_EQ(state->answer.load(), QMessageBox::No);
}

TEST_F(CalTestThreads, TestDestroyedWhileItsWorkerWaitsInAPromptReturnsInBoundedTime)
{
    make({Step::Prompt, Step::Pass});
    // The state is kept past the test's destruction so inPrompt can be read afterwards.
    const std::shared_ptr<ScriptedTest::State> state = test->state;
    start();
    ASSERT_TRUE(spinUntil(state->inPrompt));

    QElapsedTimer timer;
    timer.start();
    test.reset();
    EXPECT_LT(timer.elapsed(), timeBoundMs(1000));
    // inPrompt false shows the worker got past its blocked emit before the destructor returned.
    EXPECT_FALSE(state->inPrompt.load());
    // Turning the loop afterwards shows that no question was left queued to pop up later.
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(CalTestThreads, LongDeviceWaitEndsAtAbortOrDestruction)
{
    // Ten minutes of device time are six seconds here; both ways out take a fraction of that.
    make({Step::Pass, Step::DeviceWait, Step::Pass});
    std::shared_ptr<ScriptedTest::State> state = test->state;
    start();
    ASSERT_TRUE(spinUntil(state->holding));
    QElapsedTimer timer;
    timer.start();
    // A view built on the spot from the same page that view holds.
    TestPage{test->page}.abortButton()->click();
    EXPECT_LT(timer.elapsed(), timeBoundMs(1000));
    EXPECT_FALSE(test->isRunning());
    EXPECT_TRUE(outputEndsWith(QStringLiteral("Test aborted")));
    EXPECT_FALSE(test->testPerformed);

    // Reset by hand, so the next spin waits for the second run to enter its wait.
    state->holding = false;
    start();
    ASSERT_TRUE(spinUntil(state->holding));
    timer.restart();
    // This time the worker is in the wait when the test is destroyed.
    test.reset();
    EXPECT_LT(timer.elapsed(), timeBoundMs(1000));
}

TEST_F(CalTestThreads, DestructionCutsASoundingAlertShort)
{
    const double scale = vtos::timeScale();
    vtos::setTimeScale(0.5); // a tone of 500 ms, a whole alert of 3 s
    prefs.isTestEndedAlert = true;
    make({Step::Pass});
    test->testPoints = {TestPoint{}};
    // Starts the alert without a run. The reset follows at once, during the first tone.
    test->testCompleted();

    QElapsedTimer timer;
    timer.start();
    test.reset();
    vtos::setTimeScale(scale);
    EXPECT_LT(timer.elapsed(), 1500); // the tone being sounded, not the whole alert
}

TEST_F(CalTestThreads, RunThatThrowsCompletesAsFailed)
{
    // The throw comes after one passing point, yet the points stay empty and the verdict is
    // Failed.
    make({Step::Pass, Step::Throw});
    start();
    ASSERT_TRUE(completed());
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_TRUE(outputEndsWith(QStringLiteral("Test stopped: simulated device failure")));
    EXPECT_EQ(view.status(), QStringLiteral("Failed"));
}

// A measuring test writes a line per point; the pane keeps the newest one in sight for the whole
// run, until the operator scrolls up to read. Lines that just fit the pane before its scroll bar
// appears wrap once it does, which moves the bottom after the line was shown.
TEST_F(CalTestThreads, TheOutputFollowsTheNewestLineWhileTheTestRuns)
{
    // Ninety points and then a hold, so the run is still In Progress when the scroll position is
    // checked.
    make(QVector<Step>(90, Step::Pass));
    test->holdAfterLastCheck = true;
    // Shown at a fixed size, so the pane's layout, scroll bar and wrapping take effect.
    test->page->resize(900, 400);
    test->page->show();
    QCoreApplication::processEvents();
    QPlainTextEdit* pane = view.outputPane();
    QScrollBar* bar = pane->verticalScrollBar();
    // Nothing has been written yet, so the bar is hidden and the text has the viewport's full
    // width.
    ASSERT_FALSE(bar->isVisible());
    // Long enough to wrap only beside the scroll bar.
    const int room = pane->viewport()->width() - 2 * int(pane->document()->documentMargin()) -
                     bar->sizeHint().width() / 2;
    // The note grows while one more x would still fit in room. For example, with 860 pixels of
    // text width and a 16-pixel bar, room is 852: the lines fit the bare 860 but not the 844 left
    // beside the bar.
    const QFontMetrics metrics(pane->font());
    QString note = QStringLiteral(" val:");
    while (metrics.horizontalAdvance(QStringLiteral("Point 50 Pass") + note + QLatin1Char('x')) <
           room)
        note += QLatin1Char('x');
    test->pointNote = note;
    // A device wait after each point makes lines arrive over time, so the pane must keep following
    // during the run, not only at the end.
    test->pointWaitMs = 300.0;
    // maximum above 0 requires something to scroll. A bar at 0 of 0 does not count as the bottom.
    auto atBottom = [bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); };

    start();
    ASSERT_TRUE(waitUntil([&] { return test->state->holding.load(); }));
    // 91 lines: "Starting" plus the 90 points.
    ASSERT_TRUE(waitUntil([&] { return view.output().size() == 91; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.status(), QStringLiteral("In Progress"));
    EXPECT_TRUE(atBottom()) << bar->value() << " of " << bar->maximum();

    // Scrolled up, the pane stays where the operator put it; back at the bottom, it follows.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    // With the bar at the top, a new line must not move it.
    test->appendTestText(QStringLiteral("One more line"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // Twenty wrapping lines after going back to the bottom. Each must be followed, although
    // wrapping moves the bottom after the line is shown.
    for (int i = 0; i < 20; ++i)
        test->appendTestText(QStringLiteral("Line %1").arg(i) + note);
    QCoreApplication::processEvents();
    EXPECT_TRUE(atBottom()) << bar->value() << " of " << bar->maximum();

    // An abort during the hold after the last point lets the run complete, so completed is the
    // right wait here.
    view.abortButton()->click();
    ASSERT_TRUE(completed());
}
