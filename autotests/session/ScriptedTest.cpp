/*
 * Runs a test double on the base class's worker thread, driven by a list of steps. run first
 * copies the script and settings into locals. It then writes one output line per point, asks the
 * operator through a blocking queued signal so that the question is answered on the GUI thread, or
 * holds until an abort. It keeps its collected points in a local list until the end. The shared
 * State records what the worker did, so a test can still read it after the double is gone.
 */
#include "ScriptedTest.h"

#include "core/PromptService.h"

#include <QElapsedTimer>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Polls once per millisecond against wall time and gives up after 5000 ms. A hold with no abort
// therefore ends the step instead of keeping the worker forever. The caller cannot tell which of
// the two ended it.
void holdUntil(const std::atomic<bool>& flag)
{
    QElapsedTimer timer;
    timer.start();
    while (!flag && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

ScriptedTest::ScriptedTest(Bench* bench, Preferences* prefs, QVector<Step> script,
                           bool reviewOnFail, bool isInternal, const QString& name)
    : CalTest(bench, prefs, name, QStringLiteral("scripted"), 2, isInternal, reviewOnFail, false,
              true),
      script(std::move(script))
{
    // A blocking queued connection runs the slot in the test object's thread and keeps the
    // emitting worker waiting until the slot returns. So when emit returns on the worker, the
    // answer is already in State.
    connect(this, &ScriptedTest::askOperator, this, &ScriptedTest::onAskOperator,
            Qt::BlockingQueuedConnection);
}

ScriptedTest::~ScriptedTest()
{
    // Runs only if a test has set it. It runs in the double's own destructor, before the base part
    // is destroyed.
    if (onDestroyed)
        onDestroyed();
}

bool ScriptedTest::checkEquipment(bool)
{
    // The text is emptied when the DUT is there, so a message from an earlier failed check does
    // not stay behind.
    missingText = dutPresent ? QString() : QStringLiteral("Missing DUT\n");
    return dutPresent;
}

void ScriptedTest::run()
{
    // Everything the run needs is taken now: it touches no member of the double afterwards.
    const std::shared_ptr<State> shared = state;
    const QVector<Step> steps = script;
    const bool holdAtEnd = holdAfterLastCheck;
    const QString note = pointNote;
    const double pointWait = pointWaitMs;
    // Counted before any step, so a run that is aborted at once still counts as a run.
    shared->runs++;
    shared->runThread = QThread::currentThreadId();

    QVector<TestPoint> collected;
    emit addText(QStringLiteral("Starting"));
    for (int i = 0; i < steps.size(); ++i) {
        // Checked before each step, so an abort lands between points. Returning here skips
        // finishRun and leaves testPoints as the previous run left them.
        if (consumeAbortRequest())
            return;
        switch (steps[i]) {
        case Step::Pass:
        case Step::Fail: {
            TestPoint point;
            // The step index sets the frequency, and Prompt steps take an index too. For example,
            // in Pass, Prompt, Pass the last point is "Point 3" at 3e6 Hz.
            point.frequency = (i + 1) * 1e6;
            point.pass = steps[i] == Step::Pass;
            collected.append(point);
            emit addText(
                QStringLiteral("Point %1 %2").arg(i + 1).arg(point.pass ? "Pass" : "Fail") + note);
            if (pointWait > 0.0)
                waitMs(pointWait);
            break;
        }
        case Step::Prompt:
            // The answer is preset to No. When the slot shows nothing (prompts not allowed, or an
            // abort), the line reads "Answer No".
            shared->answer = QMessageBox::No;
            shared->inPrompt = true;
            emit askOperator(QStringLiteral("Connect the cable."));
            shared->inPrompt = false;
            emit addText(
                QStringLiteral("Answer %1").arg(shared->answer == QMessageBox::Yes ? "Yes" : "No"));
            break;
        case Step::HoldUntilAbort:
            // holding is set before the wait, so a test spinning on it knows the worker is inside
            // the hold.
            shared->holding = true;
            holdUntil(abortRequested);
            break;
        case Step::DeviceWait:
            shared->holding = true;
            waitMs(600000.0);
            break;
        case Step::Throw:
            // Leaves run without finishRun. The tests expect the base to report it as "Test
            // stopped: ..." and to end with a failed verdict and no points.
            throw std::runtime_error("simulated device failure");
        }
    }
    if (holdAtEnd) {
        shared->holding = true;
        holdUntil(abortRequested);
    }
    // testPoints is written only here, after every step has finished, so the test thread never
    // sees a half-filled list from this run.
    testPoints = collected;
    finishRun();
}

void ScriptedTest::onAskOperator(const QString& question)
{
    // Recorded before the check below, so a test can see which thread ran the slot even when no
    // question is shown.
    state->promptThread = QThread::currentThreadId();
    if (!promptsAllowed())
        return;
    // The page is the parent, and No is both the second button and the default.
    state->answer = prompts().question(page, QStringLiteral("Scripted"), question,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}
