/*
 * Builds a grid of port-extension fields with one column per port, plus velocity factor, DC loss
 * and measure buttons, all of which edit the working copy ext. Each field slot clamps its value
 * into ext and then calls updateControls, which rewrites every widget from ext, so the widgets
 * always show ext. A measure button takes one corrected sweep while holding the analyzer's lock.
 * It turns the port's reflection group delay into a delay, and optionally into losses, and
 * averages these with the other standard's results when that standard was also measured on the
 * port. Save copies ext into the channel, while Cancel leaves the channel untouched.
 */
#include "vnacal/editors/VNAPortExtensionDialog.h"

#include "vnacal/SweepController.h"
#include "vnacal/SweepData.h"
#include "vnacal/TraceMath.h"
#include "vnacal/editors/GuiThreadWait.h"
#include "vnacal/editors/UnitText.h"
#include "vnacal/editors/VNAChannel.h"
#include "vnacal/editors/VTLineEdits.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <numeric>

namespace {

// The speed of light as the electrical lengths have always used it.
constexpr double kLightSpeed = 2.997925e8;

} // namespace

VNAPortExtensionDialog::VNAPortExtensionDialog(vnacal::SweepController* controller_,
                                               VNAChannel* channel_, std::mutex* sweepLock_,
                                               QWidget* parent)
    : VTDialog(parent), controller(controller_), channel(channel_), sweepLock(sweepLock_),
      ext(channel_->portExtension)
{
    // Qt needs Frequency registered as a meta-type before it can carry the value through queued
    // signal connections; the registration runs only once.
    registerFrequencyMetaType();
    setWindowTitle(tr("Port Extensions"));
    auto* grid = new QGridLayout(this);
    const QString captions[] = {
        tr("Delay"),  tr("Electrical Length"), tr("Use Loss 1"),  tr("Frequency 1"),
        tr("Loss 1"), tr("Use Loss 2"),        tr("Frequency 2"), tr("Loss 2")};
    // Captions fill rows 1 to 8 because row 0 holds the port headers; buildPortColumn puts each
    // port's eight widgets in those same rows, in column port+1.
    for (int row = 0; row < 8; ++row)
        grid->addWidget(new VTLabel(captions[row], this), row + 1, 0);
    grid->addWidget(new VTLabel(tr("Port 1"), this), 0, 1);
    grid->addWidget(new VTLabel(tr("Port 2"), this), 0, 2);
    buildPortColumn(0, grid);
    buildPortColumn(1, grid);

    vfEdit = new VTDoubleLineEdit(this);
    dcEdit = new VTDoubleUnitLineEdit(tr("dB"), this);
    lossBox = new QCheckBox(tr("Measure Loss"), this);
    grid->addWidget(new VTLabel(tr("Velocity Factor"), this), 9, 0);
    grid->addWidget(vfEdit, 9, 1);
    grid->addWidget(new VTLabel(tr("DC Loss"), this), 10, 0);
    grid->addWidget(dcEdit, 10, 1);
    grid->addWidget(lossBox, 11, 0, 1, 3);
    connect(vfEdit, &VTDoubleLineEdit::editUpdated, this, &VNAPortExtensionDialog::vfChanged);
    connect(dcEdit, &VTDoubleUnitLineEdit::editUpdated, this, &VNAPortExtensionDialog::dcChanged);

    struct MeasureButton
    {
        const char* caption;
        void (VNAPortExtensionDialog::*slot)();
        int row;
        int column;
    };
    // The Open and Short buttons for port 1 go in column 1 and those for port 2 in column 2,
    // beneath that port's fields. QT_TR_NOOP only marks a caption for translation; tr translates
    // it when the button is made.
    const MeasureButton measureButtons[] = {
        {QT_TR_NOOP("Measure Open"), &VNAPortExtensionDialog::measPort1Open, 12, 1},
        {QT_TR_NOOP("Measure Short"), &VNAPortExtensionDialog::measPort1Short, 13, 1},
        {QT_TR_NOOP("Measure Open"), &VNAPortExtensionDialog::measPort2Open, 12, 2},
        {QT_TR_NOOP("Measure Short"), &VNAPortExtensionDialog::measPort2Short, 13, 2}};
    for (const MeasureButton& b : measureButtons) {
        auto* button = new VTPushButton(tr(b.caption), this);
        grid->addWidget(button, b.row, b.column);
        connect(button, &QPushButton::clicked, this, b.slot);
    }

    auto* row = new QHBoxLayout;
    auto* clearButton = new VTPushButton(tr("Clear"), this);
    auto* saveButton = new VTPushButton(tr("Save"), this);
    auto* cancelButton = new VTPushButton(tr("Cancel"), this);
    row->addWidget(clearButton);
    row->addStretch();
    row->addWidget(saveButton);
    row->addWidget(cancelButton);
    grid->addLayout(row, 14, 0, 1, 3);
    connect(clearButton, &QPushButton::clicked, this, &VNAPortExtensionDialog::clearPressed);
    // Save goes through workBeforeAccept so that the channel receives ext only on Save; Cancel
    // rejects and discards ext.
    connect(saveButton, &QPushButton::clicked, this, &VNAPortExtensionDialog::workBeforeAccept);
    connect(cancelButton, &QPushButton::clicked, this, &VNAPortExtensionDialog::reject);

    // Fills every widget from ext, which is the copy of the channel's extension taken in the
    // initializer list.
    updateControls();
}

void VNAPortExtensionDialog::buildPortColumn(int port, QGridLayout* grid)
{
    PortWidgets& w = ports[size_t(port)];
    w.delay = new VTTimeLineEdit(this);
    w.length = new VTLabel(this);
    w.use1 = new QCheckBox(this);
    w.freq1 = new VTFrequencyLineEdit(this);
    w.loss1 = new VTDoubleUnitLineEdit(tr("dB"), this);
    w.use2 = new QCheckBox(this);
    w.freq2 = new VTFrequencyLineEdit(this);
    w.loss2 = new VTDoubleUnitLineEdit(tr("dB"), this);
    QWidget* column[] = {w.delay, w.length, w.use1, w.freq1, w.loss1, w.use2, w.freq2, w.loss2};
    for (int row = 0; row < 8; ++row)
        grid->addWidget(column[row], row + 1, port + 1);

    // The p1 slots are connected for port 0 and the p2 slots for port 1.
    const bool p1 = port == 0;
    using D = VNAPortExtensionDialog;
    connect(w.delay, &VTTimeLineEdit::editUpdated, this,
            p1 ? &D::p1DelayChanged : &D::p2DelayChanged);
    connect(w.use1, &QCheckBox::toggled, this, p1 ? &D::p1Use1Changed : &D::p2Use1Changed);
    connect(w.use2, &QCheckBox::toggled, this, p1 ? &D::p1Use2Changed : &D::p2Use2Changed);
    connect(w.freq1, &VTFrequencyLineEdit::editUpdated, this,
            p1 ? &D::p1Freq1Changed : &D::p2Freq1Changed);
    connect(w.freq2, &VTFrequencyLineEdit::editUpdated, this,
            p1 ? &D::p1Freq2Changed : &D::p2Freq2Changed);
    connect(w.loss1, &VTDoubleUnitLineEdit::editUpdated, this,
            p1 ? &D::p1Loss1Changed : &D::p2Loss1Changed);
    connect(w.loss2, &VTDoubleUnitLineEdit::editUpdated, this,
            p1 ? &D::p1Loss2Changed : &D::p2Loss2Changed);
}

void VNAPortExtensionDialog::storeClamped(double& field, double value, double low, double high)
{
    // For example, a delay of 200 typed into the range [1e-17, 100] stores 100, and a typed 0
    // stores 1e-17.
    field = std::min(std::max(value, low), high);
    // The whole dialog is refreshed, not just one field: the field then shows the clamped value,
    // and the electrical length and the enabled state of use2 depend on other fields.
    updateControls();
}

void VNAPortExtensionDialog::updateControls()
{
    for (int port = 0; port < 2; ++port) {
        const auto p = size_t(port);
        PortWidgets& w = ports[p];
        // setChecked would otherwise emit toggled, which re-enters the use slots and
        // updateControls. The line edits' setters emit nothing, so they need no blocker.
        const QSignalBlocker block1(w.use1);
        const QSignalBlocker block2(w.use2);
        w.delay->setValue(ext.delay[p]);
        // Electrical length is delay times light speed times velocity factor; for example, 1 ns at
        // a velocity factor of 0.66 gives 1e-9 × 2.997925e8 × 0.66 ≈ 0.1979.
        w.length->setText(formatLength(ext.delay[p] * kLightSpeed * ext.velocityFactor, 6));
        w.use1->setChecked(ext.useLoss1[p]);
        w.freq1->setFrequency(Frequency(ext.freq1[p]));
        w.loss1->setValue(ext.loss1[p]);
        // Loss 2 can be switched on only while loss 1 is on, which matches setUse1 clearing
        // useLoss2.
        w.use2->setEnabled(ext.useLoss1[p]);
        w.use2->setChecked(ext.useLoss2[p]);
        w.freq2->setFrequency(Frequency(ext.freq2[p]));
        w.loss2->setValue(ext.loss2[p]);
    }
    vfEdit->setValue(ext.velocityFactor);
    dcEdit->setValue(ext.dcLoss);
}

void VNAPortExtensionDialog::workBeforeAccept()
{
    // This is the only place where the working copy reaches the channel.
    channel->portExtension = ext;
    accept();
}

void VNAPortExtensionDialog::done(int result)
{
    // The flag is set before closing so that the wait inside measure can see it through its
    // predicate and give up.
    m_closing = true;
    VTDialog::done(result);
}

void VNAPortExtensionDialog::p1DelayChanged(double value)
{
    storeClamped(ext.delay[0], value, 1e-17, 100.0);
}

void VNAPortExtensionDialog::p2DelayChanged(double value)
{
    storeClamped(ext.delay[1], value, 1e-17, 100.0);
}

void VNAPortExtensionDialog::setUse1(int port, bool checked)
{
    ext.useLoss1[size_t(port)] = checked;
    // Switching loss 1 off also switches loss 2 off, which keeps loss 2 dependent on loss 1.
    if (!checked)
        ext.useLoss2[size_t(port)] = false;
    updateControls();
}

void VNAPortExtensionDialog::p1Use1Changed(bool checked)
{
    setUse1(0, checked);
}

void VNAPortExtensionDialog::p2Use1Changed(bool checked)
{
    setUse1(1, checked);
}

void VNAPortExtensionDialog::p1Use2Changed(bool checked)
{
    ext.useLoss2[0] = checked;
    updateControls();
}

void VNAPortExtensionDialog::p2Use2Changed(bool checked)
{
    ext.useLoss2[1] = checked;
    updateControls();
}

void VNAPortExtensionDialog::p1Freq1Changed(Frequency f)
{
    // Loss-point frequencies are kept between 1 Hz and 1e11 Hz.
    storeClamped(ext.freq1[0], f.hz, 1.0, 1e11);
}

void VNAPortExtensionDialog::p1Freq2Changed(Frequency f)
{
    storeClamped(ext.freq2[0], f.hz, 1.0, 1e11);
}

void VNAPortExtensionDialog::p2Freq1Changed(Frequency f)
{
    storeClamped(ext.freq1[1], f.hz, 1.0, 1e11);
}

void VNAPortExtensionDialog::p2Freq2Changed(Frequency f)
{
    storeClamped(ext.freq2[1], f.hz, 1.0, 1e11);
}

void VNAPortExtensionDialog::p1Loss1Changed(double value)
{
    // Losses are kept between 1e-5 and 100 in the field's dB.
    storeClamped(ext.loss1[0], value, 1e-5, 100.0);
}

void VNAPortExtensionDialog::p1Loss2Changed(double value)
{
    storeClamped(ext.loss2[0], value, 1e-5, 100.0);
}

void VNAPortExtensionDialog::p2Loss1Changed(double value)
{
    storeClamped(ext.loss1[1], value, 1e-5, 100.0);
}

void VNAPortExtensionDialog::p2Loss2Changed(double value)
{
    storeClamped(ext.loss2[1], value, 1e-5, 100.0);
}

void VNAPortExtensionDialog::vfChanged(double value)
{
    // The velocity factor is kept between 0.01 and 1.
    storeClamped(ext.velocityFactor, value, 0.01, 1.0);
}

void VNAPortExtensionDialog::dcChanged(double value)
{
    storeClamped(ext.dcLoss, value, 1e-5, 100.0);
}

void VNAPortExtensionDialog::measPort1Open()
{
    measure(0, OpenStandard);
}

void VNAPortExtensionDialog::measPort1Short()
{
    measure(0, ShortStandard);
}

void VNAPortExtensionDialog::measPort2Open()
{
    measure(1, OpenStandard);
}

void VNAPortExtensionDialog::measPort2Short()
{
    measure(1, ShortStandard);
}

void VNAPortExtensionDialog::clearPressed()
{
    // Clears every stored result, so the next open or short on a port is not averaged with a
    // measurement taken before the clear.
    for (int s = 0; s < 2; ++s) {
        for (int p = 0; p < 2; ++p) {
            measuredStandard[s][p] = false;
            measuredDelay[s][p] = 0.0;
            measuredLoss[s][p] = {0.0, 0.0};
        }
    }
    // The defaults: off, velocity factor 1, no delay, no losses, loss points at 1 GHz.
    ext = PortExtension();
    updateControls();
}

void VNAPortExtensionDialog::measure(int port, int standard)
{
    // One measurement at a time: a click while this one waits for the analyzer is ignored.
    if (m_measuring)
        return;
    // The rollback resets m_measuring on every return path, including the early returns when the
    // lock or the sweep fails.
    const QScopedValueRollback<bool> measuring(m_measuring, true);
    const vnacal::Stimulus& stimulus = channel->stimulus;
    vnacal::SweepData sweep;
    {
        // The analyzer's lock for the configuration and the sweep, as every other user holds it.
        std::unique_lock<std::mutex> lock;
        // With no lock the sweep runs directly. If the locked wait returns false, for example
        // because the dialog is closing, nothing is measured.
        if (sweepLock != nullptr &&
            !lockTurningEvents(lock, *sweepLock, waitingForSweep, [this] { return m_closing; }))
            return;
        // The fifth configureTwoPort argument is true for every calibration type except Solr.
        const bool hdr = channel->calibration.CalType != vnacal::Calibration::Solr;
        // If there is no controller, the configuration is refused, or the status is negative, the
        // function returns with ext and every stored measurement unchanged.
        if (controller == nullptr ||
            !controller->configureTwoPort(stimulus, true, true, true, hdr, false) ||
            controller->lastStatus() < 0)
            return;
        // The lock is released at the end of this block, so the computation below runs without
        // holding the analyzer.
        sweep = controller->getSweep();
        if (controller->lastStatus() < 0)
            return;
    }
    vnacal::SParams corrected;
    // The correction is the channel's own, decided by correctChannelSweep, so a channel with
    // correction off measures raw data.
    correctChannelSweep(*channel, corrected, sweep);
    // Port 0 reads the reflection S11 and port 1 reads S22.
    const vnacal::Trace& trace = port == 0 ? corrected.S11 : corrected.S22;

    const int n = trace.size();
    const double span = stimulus.StopFreq - stimulus.StartFreq;
    // Rebuilds the frequency grid from the stimulus: 1 MHz to 101 MHz with 101 points gives a step
    // of 1 MHz and points at 1, 2, …, 101 MHz. A single point gives a step of 0.
    const double step = stimulus.SweepPoints > 1 ? span / (stimulus.SweepPoints - 1) : 0.0;
    QVector<double> frequencies(n);
    for (int k = 0; k < n; ++k)
        frequencies[k] = stimulus.StartFreq + k * step;

    QVector<double> delayFreqs;
    QVector<double> delays;
    // Group delay needs at least two points and a positive step; otherwise delays stays empty and
    // the measured delay is 0.
    if (n >= 2 && step > 0.0)
        vnacal::groupDelay(frequencies, trace, delayFreqs, delays, step);
    const double meanNs =
        delays.isEmpty() ? 0.0 : std::accumulate(delays.begin(), delays.end(), 0.0) / delays.size();
    // Converts nanoseconds to seconds and halves the result, because a reflection from the open or
    // short covers the extension twice: a mean of 2.0 ns gives 1e-9 s.
    double d = meanNs / 1e9 * 0.5;

    // Gives the other standard of the pair: open (0) and short (1) map to each other.
    const int other = 1 - standard;
    const auto p = size_t(port);
    // The raw result for this standard is stored before any averaging, so that later averages
    // always combine raw values.
    measuredDelay[standard][port] = d;
    if (measuredStandard[other][port])
        d = (d + measuredDelay[other][port]) / 2.0;
    ext.delay[p] = d;

    if (lossBox->isChecked()) {
        QVector<double> dbFreqs;
        QVector<double> db;
        vnacal::toDb(frequencies, trace, dbFreqs, db);
        // Loss points sit at a quarter and three quarters of the span; for 1 to 101 MHz that is 26
        // MHz and 76 MHz.
        const double f1 = stimulus.StartFreq + 0.25 * span;
        const double f2 = stimulus.StartFreq + 0.75 * span;
        double l1 = vnacal::interpolateReal(dbFreqs, db, f1);
        double l2 = vnacal::interpolateReal(dbFreqs, db, f2);
        measuredLoss[standard][port] = {l1, l2};
        if (measuredStandard[other][port]) {
            l1 = (l1 + measuredLoss[other][port].first) / 2.0;
            l2 = (l2 + measuredLoss[other][port].second) / 2.0;
        }
        ext.useLoss1[p] = true;
        ext.useLoss2[p] = true;
        ext.freq1[p] = f1;
        ext.freq2[p] = f2;
        // The reflection in dB is negative and covers the round trip, so it is negated and halved:
        // -0.6 dB gives a loss of 0.3.
        ext.loss1[p] = -l1 / 2.0;
        ext.loss2[p] = -l2 / 2.0;
    }
    // The standard is marked as measured only after it succeeds, because the earlier failure
    // returns skip this line.
    measuredStandard[standard][port] = true;
    updateControls();
}
