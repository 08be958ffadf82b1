// A test double deriving CalTest: its run follows a script of points, operator prompts and holds,
// so that the threading of the base can be driven step by step.
#pragma once

#include "session/CalTest.h"

#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class ScriptedTest : public CalTest
{
    Q_OBJECT

public:
    enum class Step
    {
        Pass,           // a point that passes
        Fail,           // a point that fails
        Prompt,         // asks the operator "Connect the cable." and writes the answer
        HoldUntilAbort, // waits (at most 5 s) until an abort has been requested
        DeviceWait,     // a ten-minute device wait through the base class's waitMs
        Throw,          // the run fails with an exception
    };

    // What the worker shares with the test program. Kept apart from the double so that a test
    // can watch a worker that outlives it.
    struct State
    {
        std::atomic<int> runs{0};
        std::atomic<bool> inPrompt{false};
        std::atomic<bool> holding{false};
        std::atomic<int> answer{QMessageBox::NoButton};
        std::atomic<Qt::HANDLE> runThread{nullptr};
        std::atomic<Qt::HANDLE> promptThread{nullptr};
    };

    ScriptedTest(Bench* bench, Preferences* prefs, QVector<Step> script, bool reviewOnFail = false,
                 bool isInternal = false, const QString& name = QStringLiteral("Scripted"));
    ~ScriptedTest() override;

    bool checkEquipment(bool probeDut) override;
    void writeReport(ReportDocument*) override {}
    void run() override;

    // Read by run when it starts; change only while no run is going.
    QVector<Step> script;
    // After the last point, hold until an abort has been requested, then complete normally.
    bool holdAfterLastCheck = false;
    // Written after each point's line, as a measuring test writes its readings.
    QString pointNote;
    // A device wait after each point (scaled as every device wait is), as a measuring test's.
    double pointWaitMs = 0.0;
    bool dutPresent = true;
    std::function<void()> onDestroyed;
    std::shared_ptr<State> state = std::make_shared<State>();

signals:
    void askOperator(const QString& question);

private slots:
    void onAskOperator(const QString& question);
};
