/*
 * Serves as the base of the calibration step dialogs, which build their rows with buildLayout and
 * supply calDone and enableMeasureButtons. A step picks a standard with pickStandard, checks it
 * with acceptStandard, and wraps its sweeps in runMeasurement, whose body calls averagedSweep.
 * averagedSweep runs sweepOnce once per averaged sweep, and sweepOnce polls the controller until
 * every point is in, the library fails, progress stalls or a cancel arrives. A cancel and a
 * measurement share three flags: m_measuring marks a running body, m_abortRequested stops the
 * sweep loop, and m_rejectPending makes runMeasurement reject the dialog once the sweep is over.
 */
#include "vnacal/editors/CalMeasureDialog.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"
#include "vnacal/Calibration.h"
#include "vnacal/SweepController.h"
#include "vnacal/SweepData.h"
#include "vnacal/editors/GuiThreadWait.h"
#include "vnacal/editors/VNACalStdPicker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

CalMeasureDialog::CalMeasureDialog(vnacal::Calibration* calibration_,
                                   vnacal::SweepController* controller_, std::mutex* sweepLock_,
                                   QWidget* parent)
    : VTDialog(parent), calibration(calibration_), controller(controller_), sweepLock(sweepLock_)
{
}

QString CalMeasureDialog::waitingText()
{
    return QStringLiteral("<font color=Orange>") + tr("Waiting") + QStringLiteral("...</font>");
}

QString CalMeasureDialog::progressText(int sweep, int sweeps, double percent)
{
    // The text is built with asprintf and not translated; percent is rounded, so sweep 2 of 4 at
    // 37.6 reads "Measuring 2/4 (38%)".
    return QString::asprintf("<font color=Orange>Measuring %d/%d (%.0f%%)</font>", sweep, sweeps,
                             percent);
}

QString CalMeasureDialog::completeText()
{
    return QStringLiteral("<font color=Green>") + tr("Complete") + QStringLiteral("</font>");
}

QString CalMeasureDialog::notCompleteText()
{
    return QStringLiteral("<font color=Red>") + tr("Not Complete") + QStringLiteral("</font>");
}

// buttons and labels must each hold captions.size() slots; step k goes to grid row k, and the
// Done/Cancel row follows as row captions.size(), spanning both columns.
void CalMeasureDialog::buildLayout(const QStringList& captions, QPushButton** buttons,
                                   QLabel** labels)
{
    auto* grid = new QGridLayout(this);
    for (int step = 0; step < captions.size(); ++step) {
        buttons[step] = new VTPushButton(captions.at(step), this);
        labels[step] = new VTLabel(this);
        grid->addWidget(buttons[step], step, 0);
        grid->addWidget(labels[step], step, 1);
    }
    auto* row = new QHBoxLayout;
    auto* doneButton = new VTPushButton(tr("Done"), this);
    auto* cancelButton = new VTPushButton(tr("Cancel"), this);
    row->addStretch();
    row->addWidget(doneButton);
    row->addWidget(cancelButton);
    grid->addLayout(row, captions.size(), 0, 1, 2);
    connect(doneButton, &QPushButton::clicked, this, &CalMeasureDialog::checkIfCalDone);
    connect(cancelButton, &QPushButton::clicked, this, &CalMeasureDialog::askUserBeforeRejecting);
}

int CalMeasureDialog::sweepsPerMeasurement() const
{
    const vnacal::Stimulus& s = calibration->stimulus;
    // An AvgCount of 0 or less still gives one sweep, and averaging off gives 1 whatever the count
    // is.
    return s.AvgEnabled ? std::max(1, int(s.AvgCount)) : 1;
}

void CalMeasureDialog::checkIfCalDone()
{
    // Done is ignored while a body runs, so the dialog cannot be accepted in the middle of a
    // sweep.
    if (m_measuring)
        return;
    if (calDone()) {
        accept();
        return;
    }
    prompts().warning(this, tr("Not Complete"), tr("Calibration incomplete, finish calibration."),
                      QMessageBox::Ok);
}

void CalMeasureDialog::askUserBeforeRejecting()
{
    // While a cancel waits for the sweep to end, further Escape, Cancel or close requests do not
    // ask again.
    if (m_rejectPending)
        return;
    const QMessageBox::StandardButton answer = vtQuestion(
        this, tr("Question"), tr("Calibration incomplete, are you sure you wish to cancel?"));
    if (answer != QMessageBox::Yes)
        return;
    // The running body cannot be left here, so the cancel only raises the flags; runMeasurement
    // does the reject after the lock is released.
    if (m_measuring) {
        // The measurement aborts at its next poll and rejects the dialog as it ends.
        m_abortRequested = true;
        m_rejectPending = true;
        return;
    }
    // QDialog::reject is called directly because this class's reject() override would ask the
    // question again.
    QDialog::reject();
}

void CalMeasureDialog::reject()
{
    // Escape and the window's close button go through here, so they ask the same question as
    // Cancel.
    askUserBeforeRejecting();
}

void CalMeasureDialog::done(int result)
{
    // The signal goes out after QDialog::done, for accept and reject alike, once the dialog has
    // taken its result.
    QDialog::done(result);
    emit dialogClosed();
}

int CalMeasureDialog::pickStandard(int classIndex)
{
    // The picker is offered only the standards that the kit's class assigns.
    const QList<vnacal::CalStandard> candidates = calibration->calKit.classStandards(classIndex);
    VNACalStdPicker picker(candidates.toVector(), this);
    if (prompts().exec(&picker) != QDialog::Accepted)
        return -1;
    const int id = picker.selectedId();
    qCDebug(lcVnaCal) << "Std ID:" << id;
    return id;
}

bool CalMeasureDialog::acceptStandard(int id, std::initializer_list<int> types,
                                      vnacal::CalStandard& standard, QLabel* status)
{
    bool found = false;
    // standard is overwritten even when the ID is not found or has the wrong type; the caller must
    // use it only when this returns true.
    standard = calibration->calKit.findStandard(id, &found);
    if (found && std::find(types.begin(), types.end(), standard.Type) != types.end())
        return true;
    qCDebug(lcVnaCal) << "Standard" << id
                      << (found ? "is not of a type this step takes" : "is not in the kit");
    status->setText(notCompleteText());
    return false;
}

bool CalMeasureDialog::runMeasurement(QLabel* status, const std::function<bool()>& body)
{
    // Measuring from here on: a cancel answered while the window repaints aborts this one.
    m_measuring = true;
    // A cancel flag left over from an earlier measurement is cleared, so it cannot abort this one.
    m_abortRequested = false;
    enableMeasureButtons(false);
    status->setText(waitingText());
    // Turning the events once lets the disabled buttons and the waiting text paint before a
    // possibly long wait for the lock.
    QCoreApplication::processEvents();

    bool ok = false;
    {
        // The lock starts empty; takeSweepLock fills it, and it is released at the end of this
        // block, before the status and the buttons change.
        std::unique_lock<std::mutex> lock;
        if (takeSweepLock(lock))
            ok = body() && !m_abortRequested;
    }

    // m_measuring is cleared before a pending reject, so the dialog closes with no measurement
    // marked as running.
    m_measuring = false;
    status->setText(ok ? completeText() : notCompleteText());
    enableMeasureButtons(true);
    // A cancel answered during the body closes the dialog here, after the sweep has ended and the
    // lock has been released.
    if (m_rejectPending) {
        m_rejectPending = false;
        QDialog::reject();
    }
    return ok;
}

bool CalMeasureDialog::takeSweepLock(std::unique_lock<std::mutex>& lock)
{
    // With no shared lock nothing else sweeps, so the body runs without a lock.
    if (sweepLock == nullptr)
        return true;
    return lockTurningEvents(lock, *sweepLock, waitingForSweep,
                             [this] { return m_abortRequested; });
}

bool CalMeasureDialog::controllerFailed() const
{
    // A missing controller also counts as failed.
    return controller == nullptr || controller->lastStatus() < 0;
}

bool CalMeasureDialog::averagedSweep(vnacal::SweepData& out, int sweeps, bool onePort,
                                     QLabel* status)
{
    const int points = calibration->stimulus.SweepPoints;
    // out is reset and sized to the stimulus points before the sums start; after a failure it
    // holds partial sums, not an average.
    out = vnacal::SweepData();
    out.resize(points);
    vnacal::SweepData scratch;
    scratch.resize(points);
    for (int k = 1; k <= sweeps; ++k) {
        if (!sweepOnce(scratch, onePort, k, sweeps, status))
            return false;
        out.accumulate(scratch);
    }
    // Each trace is divided by the sweep count: four sweeps are summed, then scaled by 0.25.
    out.scale(1.0 / sweeps);
    return true;
}

bool CalMeasureDialog::sweepOnce(vnacal::SweepData& scratch, bool onePort, int sweep, int sweeps,
                                 QLabel* status)
{
    // A cancel between averaged sweeps stops before a new sweep starts.
    if (m_abortRequested)
        return false;
    if (onePort)
        controller->beginOnePortSweep(scratch);
    else
        controller->beginSweep(scratch);
    // A sweep that fails to start is aborted at once, so the library stops writing into scratch.
    if (controllerFailed()) {
        controller->abortSweep();
        return false;
    }
    // Completion is measured against the controller's configured points, which may differ from the
    // calibration's stimulus.
    const int points = controller->configuredStimulus().SweepPoints;
    int lastDone = -1;
    int idlePolls = 0;
    for (;;) {
        int done1 = 0;
        int done2 = 0;
        double percent = 0.0;
        controller->sweepStatus(done1, done2, percent);
        if (controllerFailed())
            break;
        status->setText(progressText(sweep, sweeps, percent));
        QCoreApplication::processEvents();
        // The sweep is finished only when both counters reach every point; finishSweep can fail
        // too, and that fails the sweep.
        if (done1 == points && done2 == points) {
            controller->finishSweep();
            return !controllerFailed();
        }
        if (m_abortRequested)
            break;
        // lastDone starts at -1, so the first poll always counts as progress; afterwards any
        // change in the combined count resets the stall count.
        if (done1 + done2 != lastDone) {
            lastDone = done1 + done2;
            idlePolls = 0;
        } else if (++idlePolls >= stallPolls) {
            qCDebug(lcVnaCal) << "The sweep stopped at" << done1 << done2 << "of" << points
                              << "points";
            break;
        }
        // The wait keeps the event loop turning between polls, so the window repaints and Cancel
        // stays live.
        waitTurningEvents(pollMs, true);
    }
    // Ends the sweep: the library writes into the scratch record no more.
    controller->abortSweep();
    return false;
}
