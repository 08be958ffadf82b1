// What the interactive calibration dialogs share: the standard picker of a class, and a
// measurement on the GUI thread that takes the analyzer's sweep lock and sweeps while the event
// loop keeps turning.
//
// Thread contract: everything here runs on the GUI thread. The sweep lock is shared with every
// other user of the analyzer (worker threads included); the dialog only ever tries it, turning
// the event loop between tries, so a worker that holds it while it waits for a prompt never
// deadlocks the window. waitingForSweep is set while the dialog waits for the lock and may be
// read from any thread.
//
// A measurement ends early, storing nothing and showing "Not Complete", when the library fails
// (lastStatus() below 0), when the sweep stops counting points for 157 polls, or when the
// operator answers Yes to cancelling (Escape, Cancel or closing the window) meanwhile; the dialog
// is then rejected once the sweep has been aborted.
#pragma once

#include "vnacal/CalStandard.h"
#include "vnacal/editors/VTWidgets.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>

class QLabel;
class QPushButton;

namespace vnacal {
struct Calibration;
class SweepController;
struct SweepData;
} // namespace vnacal

class CalMeasureDialog : public VTDialog
{
    Q_OBJECT
public:
    // None of the three is owned; the lock may be null when nothing else sweeps the analyzer.
    CalMeasureDialog(vnacal::Calibration* calibration, vnacal::SweepController* controller,
                     std::mutex* sweepLock, QWidget* parent = nullptr);

    bool isWaitingForSweep() const { return waitingForSweep.load(); }
    bool isMeasuring() const { return m_measuring; }

    // Status texts of the measurement labels.
    static QString waitingText();
    static QString progressText(int sweep, int sweeps, double percent);
    static QString completeText();
    static QString notCompleteText();

    // The polls a sweep may go without a new point before it is aborted (about 10 s).
    static constexpr int stallPolls = 157;
    static constexpr int pollMs = 64;

signals:
    void dialogClosed();

public slots:
    // Accepts when every measurement is done; otherwise warns "Not Complete".
    void checkIfCalDone();
    // Asks whether to cancel the incomplete calibration; Yes rejects (after the running
    // measurement is aborted), No keeps the dialog.
    void askUserBeforeRejecting();
    // Escape, Cancel and closing the window ask first.
    void reject() override;
    void done(int result) override;

protected:
    virtual bool calDone() const = 0;
    virtual void enableMeasureButtons(bool enabled) = 0;

    // One measure button with its status label per caption, in rows, then Done and Cancel.
    void buildLayout(const QStringList& captions, QPushButton** buttons, QLabel** labels);
    // The sweeps one measurement averages: AvgCount when averaging is on, else 1.
    int sweepsPerMeasurement() const;

    // The kit's candidates of the class (0 Open, 1 Short, 2 Load, 3 Thru) in the picker; the
    // chosen ID, or -1 when the picker is not accepted.
    int pickStandard(int classIndex);
    // The kit's standard of that ID when it is one of the types; otherwise the status shows
    // "Not Complete" and false.
    bool acceptStandard(int id, std::initializer_list<int> types, vnacal::CalStandard& standard,
                        QLabel* status);

    // Buttons off, the waiting text, the sweep lock, then the body; the finished or the
    // "Not Complete" text, buttons on, the lock released. True only when the body succeeded
    // and the operator did not cancel meanwhile.
    bool runMeasurement(QLabel* status, const std::function<bool()>& body);
    // Inside a body: whether the controller's last operation failed.
    bool controllerFailed() const;
    // Inside a body: n background sweeps of the configured stimulus averaged into out (traces
    // 0-7; 8-15 of the last sweep), with the progress on the status label. A one-port sweep
    // delivers the waves of the configured port.
    bool averagedSweep(vnacal::SweepData& out, int sweeps, bool onePort, QLabel* status);

    vnacal::Calibration* calibration;
    vnacal::SweepController* controller;
    std::mutex* sweepLock;
    std::atomic<bool> waitingForSweep{false};

private:
    bool takeSweepLock(std::unique_lock<std::mutex>& lock);
    bool sweepOnce(vnacal::SweepData& scratch, bool onePort, int sweep, int sweeps, QLabel* status);

    bool m_measuring = false;
    bool m_abortRequested = false;
    bool m_rejectPending = false;
};
