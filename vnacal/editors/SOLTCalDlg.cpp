/*
 * Runs a two-port SOLT or SOLR calibration as eight button-driven steps: three reflection
 * standards per port, a thru, and an isolation. Each reflection and thru step picks a standard
 * from the kit class, checks its type, sweeps both ports, and copies the main and HDR traces into
 * the record only over the standard's frequency range, then updates that step's standard map and
 * done flag. For SOLR, the thru uses a default standard and is followed by a switch-term
 * measurement that drives each port in turn. Isolation stores its traces with no standard at all.
 */
#include "vnacal/editors/SOLTCalDlg.h"

#include "vnacal/Calibration.h"
#include "vnacal/SweepController.h"
#include "vnacal/SweepData.h"
#include "vnacal/editors/StandardMaps.h"

#include <algorithm>

namespace {

// The reflection steps: the class offered (0 Open, 1 Short, 2 Load), the type the standard
// must have besides Data, and the sweep trace it is read from (main; HDR is 4 further).
struct SoltReflectionStep
{
    int classIndex;
    int type;
    int trace;
};
// Indexed by the step, so entries 0-2 are port 1 and 3-5 are port 2, in the same order as
// kSoltCaptions; port 1 reads trace 0 and port 2 reads trace 3.
constexpr SoltReflectionStep kSoltReflections[6] = {
    {1, vnacal::CalStandard::Short, 0}, {0, vnacal::CalStandard::Open, 0},
    {2, vnacal::CalStandard::Load, 0},  {1, vnacal::CalStandard::Short, 3},
    {0, vnacal::CalStandard::Open, 3},  {2, vnacal::CalStandard::Load, 3}};

// One caption per button; the same index selects the reflection plan, the status label and the
// done flag.
constexpr const char* kSoltCaptions[8] = {QT_TR_NOOP("Port 1 Short"), QT_TR_NOOP("Port 1 Open"),
                                          QT_TR_NOOP("Port 1 Load"),  QT_TR_NOOP("Port 2 Short"),
                                          QT_TR_NOOP("Port 2 Open"),  QT_TR_NOOP("Port 2 Load"),
                                          QT_TR_NOOP("Thru"),         QT_TR_NOOP("Isolation")};

// Distance from a main trace to its HDR counterpart in the sweep data; for example, trace 3 pairs
// with 7.
constexpr int kHdrOffset = 4;

} // namespace

SOLTCalDlg::SOLTCalDlg(vnacal::Calibration* calibration_, vnacal::SweepController* controller_,
                       std::mutex* sweepLock_, QWidget* parent)
    : CalMeasureDialog(calibration_, controller_, sweepLock_, parent)
{
    // Any type other than SOLR gets the SOLT title.
    setWindowTitle(calibration->CalType == vnacal::Calibration::Solr ? tr("SOLR Calibration")
                                                                     : tr("SOLT Calibration"));
    QStringList captions;
    for (const char* caption : kSoltCaptions)
        captions << tr(caption);
    buildLayout(captions, buttons.data(), labels.data());
    connect(buttons[0], &QPushButton::clicked, this, &SOLTCalDlg::s1Pressed);
    connect(buttons[1], &QPushButton::clicked, this, &SOLTCalDlg::o1Pressed);
    connect(buttons[2], &QPushButton::clicked, this, &SOLTCalDlg::l1Pressed);
    connect(buttons[3], &QPushButton::clicked, this, &SOLTCalDlg::s2Pressed);
    connect(buttons[4], &QPushButton::clicked, this, &SOLTCalDlg::o2Pressed);
    connect(buttons[5], &QPushButton::clicked, this, &SOLTCalDlg::l2Pressed);
    connect(buttons[6], &QPushButton::clicked, this, &SOLTCalDlg::tPressed);
    connect(buttons[7], &QPushButton::clicked, this, &SOLTCalDlg::isoPressed);
}

void SOLTCalDlg::s1Pressed()
{
    measureReflection(Port1Short);
}

void SOLTCalDlg::o1Pressed()
{
    measureReflection(Port1Open);
}

void SOLTCalDlg::l1Pressed()
{
    measureReflection(Port1Load);
}

void SOLTCalDlg::s2Pressed()
{
    measureReflection(Port2Short);
}

void SOLTCalDlg::o2Pressed()
{
    measureReflection(Port2Open);
}

void SOLTCalDlg::l2Pressed()
{
    measureReflection(Port2Load);
}

bool SOLTCalDlg::calDone() const
{
    return std::all_of(done.begin(), done.end(), [](bool d) { return d; });
}

void SOLTCalDlg::setMeasureButtonsEnabled(bool enabled)
{
    for (QPushButton* button : buttons)
        button->setEnabled(enabled);
}

bool SOLTCalDlg::measureTwoPort(vnacal::SweepData& out, bool thru, QLabel* status)
{
    return runMeasurement(status, [&] {
        const vnacal::Stimulus& stimulus = calibration->stimulus;
        // HDR is requested for every type except SOLR; the last flag adds it to a thru sweep only.
        const bool hdr = calibration->CalType != vnacal::Calibration::Solr;
        if (!controller->configureTwoPort(stimulus, true, true, true, hdr, hdr && thru) ||
            controllerFailed())
            return false;
        return averagedSweep(out, sweepsPerMeasurement(), false, status);
    });
}

bool SOLTCalDlg::measureSwitchTerms(QLabel* status)
{
    const vnacal::Stimulus& stimulus = calibration->stimulus;
    const int points = vnacal::clampedCount(stimulus.SweepPoints);
    // Filled as local traces and written to the record only after both ports succeed, so a failed
    // or cancelled run keeps the old terms.
    vnacal::Trace switchFwd(points), gammaFwd(points), switchRev(points), gammaRev(points);
    const bool ok = runMeasurement(status, [&] {
        // The waves a1, b1, b2, a2 in traces 0-3 with each port driving in turn.
        vnacal::SweepData waves;
        for (int port = 0; port < 2; ++port) {
            if (!controller->configureOnePort(stimulus, port) || controllerFailed() ||
                !averagedSweep(waves, 1, true, status))
                return false;
            const auto& t = waves.traces;
            // Stops at the shorter of the stimulus point count and the swept point count, leaving
            // any later points at their initial values.
            for (int i = 0; i < points && i < waves.points(); ++i) {
                if (port == 0) {
                    // With port 1 driving, the forward switch term is a2/a1 and gamma is a2/b2
                    // (traces 3/0 and 3/2); with port 2 driving, the reverse ratios are a1/a2 and
                    // a1/b1.
                    switchFwd[i] = t[3][i] / t[0][i];
                    gammaFwd[i] = t[3][i] / t[2][i];
                } else {
                    switchRev[i] = t[0][i] / t[3][i];
                    gammaRev[i] = t[0][i] / t[1][i];
                }
            }
        }
        return true;
    });
    if (!ok)
        return false;
    calibration->SwitchTermsFwd = switchFwd;
    calibration->GammaFwd = gammaFwd;
    calibration->SwitchTermsRev = switchRev;
    calibration->GammaRev = gammaRev;
    return true;
}

void SOLTCalDlg::measureReflection(int step)
{
    const SoltReflectionStep& plan = kSoltReflections[step];
    QLabel* status = labels[size_t(step)];
    const int id = pickStandard(plan.classIndex);
    if (id < 0)
        return;
    vnacal::CalStandard standard;
    // The standard must carry the step's type as well as Data; a mismatch ends the step before any
    // sweep.
    if (!acceptStandard(id, {plan.type, vnacal::CalStandard::Data}, standard, status))
        return;
    vnacal::SweepData sweep;
    // Reflections use the same full two-port sweep as the thru, but without the thru's extra HDR
    // flag.
    if (!measureTwoPort(sweep, false, status))
        return;

    const vnacal::Stimulus& stimulus = calibration->stimulus;
    vnacal::StdMap& map = calibration->stdMaps[size_t(step)];
    vnacal::updateStdMap(map, standard.ID, standard.FMin, standard.FMax);
    const QVector<double> frequencies = stimulus.frequencies();
    const int points = vnacal::clampedCount(stimulus.SweepPoints);
    vnacal::Trace& main = calibration->measured[size_t(step)];
    vnacal::Trace& hdr = calibration->measuredHdr[size_t(step)];
    // Both slots are sized to the clamped point count before the range copies write into them.
    main.resize(points);
    hdr.resize(points);
    vnacal::copyTraceInRange(sweep.traces[size_t(plan.trace)], main, frequencies, standard.FMin,
                             standard.FMax);
    vnacal::copyTraceInRange(sweep.traces[size_t(plan.trace + kHdrOffset)], hdr, frequencies,
                             standard.FMin, standard.FMax);
    done[size_t(step)] = vnacal::stdMapCovers(map, stimulus.StartFreq, stimulus.StopFreq);
}

void SOLTCalDlg::tPressed()
{
    QLabel* status = labels[ThruStep];
    vnacal::CalStandard standard; // SOLR: the default standard, 0 Hz to 999 GHz
    // SOLT asks for a kit thru and SOLR keeps the default standard; any other type leaves the step
    // untouched.
    if (calibration->CalType == vnacal::Calibration::Solt) {
        const int id = pickStandard(3);
        if (id < 0)
            return;
        if (!acceptStandard(id, {vnacal::CalStandard::Thru, vnacal::CalStandard::Data}, standard,
                            status))
            return;
    } else if (calibration->CalType != vnacal::Calibration::Solr) {
        return;
    }
    vnacal::SweepData sweep;
    if (!measureTwoPort(sweep, true, status))
        return;
    // Switch terms are measured after the thru sweep, and if they fail, no thru traces are stored
    // either.
    if (calibration->CalType == vnacal::Calibration::Solr && !measureSwitchTerms(status))
        return;

    const vnacal::Stimulus& stimulus = calibration->stimulus;
    vnacal::StdMap& map = calibration->stdMaps[vnacal::Calibration::thruMap];
    vnacal::updateStdMap(map, standard.ID, standard.FMin, standard.FMax);
    const QVector<double> frequencies = stimulus.frequencies();
    const int points = vnacal::clampedCount(stimulus.SweepPoints);
    // Copies sweep traces 0-3 into the four consecutive thru slots starting at ThruS11, each with
    // its HDR trace from 4-7.
    for (int k = 0; k < 4; ++k) {
        vnacal::Trace& main = calibration->measured[size_t(vnacal::Calibration::ThruS11 + k)];
        vnacal::Trace& hdr = calibration->measuredHdr[size_t(vnacal::Calibration::ThruS11 + k)];
        main.resize(points);
        hdr.resize(points);
        vnacal::copyTraceInRange(sweep.traces[size_t(k)], main, frequencies, standard.FMin,
                                 standard.FMax);
        vnacal::copyTraceInRange(sweep.traces[size_t(k + kHdrOffset)], hdr, frequencies,
                                 standard.FMin, standard.FMax);
    }
    done[ThruStep] = vnacal::stdMapCovers(map, stimulus.StartFreq, stimulus.StopFreq);
}

void SOLTCalDlg::isoPressed()
{
    vnacal::SweepData sweep;
    if (!measureTwoPort(sweep, false, labels[IsolationStep]))
        return;
    // Isolation stores the whole traces 1 and 2 and their HDR counterparts 5 and 6, with no
    // standard and no frequency range.
    calibration->measured[vnacal::Calibration::IsolationFwd] = sweep.traces[1];
    calibration->measured[vnacal::Calibration::IsolationRev] = sweep.traces[2];
    calibration->measuredHdr[vnacal::Calibration::IsolationFwd] = sweep.traces[5];
    calibration->measuredHdr[vnacal::Calibration::IsolationRev] = sweep.traces[6];
}
