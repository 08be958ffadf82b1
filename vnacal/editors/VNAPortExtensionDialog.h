// Edits a channel's port extension: delays, loss points, velocity factor and DC loss typed in or
// measured by sweeping with an open or a short at the end of the extension. The dialog works on
// a copy that only Save writes into the channel.
#pragma once

#include "vnacal/editors/Frequency.h"
#include "vnacal/editors/PortExtension.h"
#include "vnacal/editors/VTWidgets.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

class QCheckBox;
class QGridLayout;
class VTDoubleLineEdit;
class VTDoubleUnitLineEdit;
class VTFrequencyLineEdit;
class VTTimeLineEdit;
struct VNAChannel;

namespace vnacal {
class SweepController;
}

class VNAPortExtensionDialog : public VTDialog
{
    Q_OBJECT
public:
    // Nothing is owned; the lock (the analyzer's sweep lock) may be null when nothing else
    // sweeps the analyzer.
    VNAPortExtensionDialog(vnacal::SweepController* controller, VNAChannel* channel,
                           std::mutex* sweepLock, QWidget* parent = nullptr);

    struct PortWidgets
    {
        VTTimeLineEdit* delay = nullptr;
        VTLabel* length = nullptr; // electrical length
        QCheckBox* use1 = nullptr;
        VTFrequencyLineEdit* freq1 = nullptr;
        VTDoubleUnitLineEdit* loss1 = nullptr;
        QCheckBox* use2 = nullptr;
        VTFrequencyLineEdit* freq2 = nullptr;
        VTDoubleUnitLineEdit* loss2 = nullptr;
    };
    const PortWidgets& portWidgets(int port) const { return ports.at(size_t(port)); }
    VTDoubleLineEdit* velocityFactorField() const { return vfEdit; }
    VTDoubleUnitLineEdit* dcLossField() const { return dcEdit; }
    // Checked: a measurement also determines the losses.
    QCheckBox* measureLossBox() const { return lossBox; }
    // The working copy.
    const PortExtension& settings() const { return ext; }
    bool isWaitingForSweep() const { return waitingForSweep.load(); }

    enum Standard
    {
        OpenStandard,
        ShortStandard
    };

public slots:
    void updateControls();
    void workBeforeAccept();
    void p1DelayChanged(double value);
    void p2DelayChanged(double value);
    void p1Use1Changed(bool checked);
    void p1Use2Changed(bool checked);
    void p2Use1Changed(bool checked);
    void p2Use2Changed(bool checked);
    void p1Freq1Changed(Frequency f);
    void p1Freq2Changed(Frequency f);
    void p1Loss1Changed(double value);
    void p1Loss2Changed(double value);
    void p2Freq1Changed(Frequency f);
    void p2Freq2Changed(Frequency f);
    void p2Loss1Changed(double value);
    void p2Loss2Changed(double value);
    void vfChanged(double value);
    void dcChanged(double value);
    void measPort1Open();
    void measPort1Short();
    void measPort2Open();
    void measPort2Short();
    void clearPressed();
    void done(int result) override;

private:
    void buildPortColumn(int port, QGridLayout* grid);
    void setUse1(int port, bool checked);
    // What a field slot does: the value within its range into the working copy, then the
    // controls.
    void storeClamped(double& field, double value, double low, double high);
    // One corrected sweep of the channel's stimulus; the delay (and the losses when asked) of
    // the port from the standard's group delay. A sweep that fails changes nothing.
    void measure(int port, int standard);

    vnacal::SweepController* controller;
    VNAChannel* channel;
    std::mutex* sweepLock;
    std::atomic<bool> waitingForSweep{false};
    PortExtension ext;
    std::array<PortWidgets, 2> ports;
    VTDoubleLineEdit* vfEdit = nullptr;
    VTDoubleUnitLineEdit* dcEdit = nullptr;
    QCheckBox* lossBox = nullptr;
    // By standard (0 open, 1 short), then port; the losses at the two loss points.
    bool measuredStandard[2][2] = {};
    double measuredDelay[2][2] = {};
    std::pair<double, double> measuredLoss[2][2] = {};
    bool m_closing = false;
    bool m_measuring = false;
};
