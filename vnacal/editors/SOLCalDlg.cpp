/*
 * Runs a one-port calibration as three button-driven steps: Short, Open and Load. Each step picks
 * a standard from the matching kit class, checks it, sweeps the calibration's port, and stores the
 * measured trace in the record's SOL slots, but only over the standard's frequency range. A step
 * counts as done only when its standard map covers the stimulus from start to stop frequency.
 * Sweeping and standard handling go through CalMeasureDialog's helpers.
 */
#include "vnacal/editors/SOLCalDlg.h"

#include "vnacal/Calibration.h"
#include "vnacal/SweepController.h"
#include "vnacal/SweepData.h"
#include "vnacal/editors/StandardMaps.h"

namespace {

// Per step: the class offered (0 Open, 1 Short, 2 Load) and the caption.
struct SolStep
{
    int classIndex;
    const char* caption;
};
// Indexed by the Step value, so the order must stay Short, Open, Load to match the buttons and the
// solMaps and solMeasured slots.
constexpr SolStep kSolSteps[3] = {
    {1, QT_TR_NOOP("Short")}, {0, QT_TR_NOOP("Open")}, {2, QT_TR_NOOP("Load")}};

} // namespace

SOLCalDlg::SOLCalDlg(vnacal::Calibration* calibration_, vnacal::SweepController* controller_,
                     std::mutex* sweepLock_, QWidget* parent)
    : CalMeasureDialog(calibration_, controller_, sweepLock_, parent)
{
    // CalPort 0 is titled port 1; any other value is titled port 2.
    setWindowTitle(tr("SOL Calibration - Port %1").arg(calibration->CalPort == 0 ? 1 : 2));
    QStringList captions;
    for (const SolStep& step : kSolSteps)
        captions << tr(step.caption);
    buildLayout(captions, buttons.data(), labels.data());
    connect(buttons[0], &QPushButton::clicked, this, &SOLCalDlg::shortPressed);
    connect(buttons[1], &QPushButton::clicked, this, &SOLCalDlg::openPressed);
    connect(buttons[2], &QPushButton::clicked, this, &SOLCalDlg::loadPressed);
}

void SOLCalDlg::shortPressed()
{
    measureStep(ShortStep);
}

void SOLCalDlg::openPressed()
{
    measureStep(OpenStep);
}

void SOLCalDlg::loadPressed()
{
    measureStep(LoadStep);
}

bool SOLCalDlg::calDone() const
{
    return done[0] && done[1] && done[2];
}

void SOLCalDlg::enableMeasureButtons(bool enabled)
{
    for (QPushButton* button : buttons)
        button->setEnabled(enabled);
}

bool SOLCalDlg::measureOnePort(vnacal::SweepData& out, QLabel* status)
{
    return runMeasurement(status, [&] {
        // The calibration's own stimulus on its port, whatever the controller swept last.
        const vnacal::Stimulus& stimulus = calibration->stimulus;
        const bool port1 = calibration->CalPort == 0;
        // A failed configure or a controller error ends the measurement before any sweep is taken.
        if (!controller->configureTwoPort(stimulus, true, port1, !port1, false, false) ||
            controllerFailed())
            return false;
        return averagedSweep(out, sweepsPerMeasurement(), false, status);
    });
}

void SOLCalDlg::measureStep(int step)
{
    QLabel* status = labels[size_t(step)];
    const int id = pickStandard(kSolSteps[step].classIndex);
    if (id < 0)
        return;
    // The standard is checked before anything is swept: a wrong one stores nothing.
    vnacal::CalStandard standard;
    if (!acceptStandard(id, {step, vnacal::CalStandard::Data}, standard, status))
        return;
    vnacal::SweepData sweep;
    if (!measureOnePort(sweep, status))
        return;

    const vnacal::Stimulus& stimulus = calibration->stimulus;
    vnacal::StdMap& map = calibration->solMaps[size_t(step)];
    vnacal::updateStdMap(map, standard.ID, standard.FMin, standard.FMax);
    vnacal::Trace& slot = calibration->solMeasured[size_t(step)];
    slot.resize(vnacal::clampedCount(stimulus.SweepPoints));
    // Port 1 reads sweep trace 0 and port 2 reads trace 3, the same traces the SOLT reflections
    // use.
    const int trace = calibration->CalPort == 0 ? 0 : 3;
    // Only points inside FMin..FMax are written, so points an earlier standard stored outside that
    // range stay in the slot.
    vnacal::copyTraceInRange(sweep.traces[size_t(trace)], slot, stimulus.frequencies(),
                             standard.FMin, standard.FMax);
    // Recomputed after each store, so it reflects the map built up over all presses, not just this
    // standard.
    done[size_t(step)] = vnacal::stdMapCovers(map, stimulus.StartFreq, stimulus.StopFreq);
}
