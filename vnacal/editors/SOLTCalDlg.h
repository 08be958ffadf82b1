// The two-port calibration (SOLT with a known thru, SOLR with an unknown one): measures short,
// open and load on both ports, the thru and optionally the isolation into the calibration
// record; for SOLR also the switch and gamma terms.
#pragma once

#include "vnacal/editors/CalMeasureDialog.h"

#include <array>

class QLabel;
class QPushButton;

class SOLTCalDlg : public CalMeasureDialog
{
    Q_OBJECT
public:
    SOLTCalDlg(vnacal::Calibration* calibration, vnacal::SweepController* controller,
               std::mutex* sweepLock, QWidget* parent = nullptr);

    // Measurements in button order; the first seven have done flags.
    enum Step
    {
        Port1Short,
        Port1Open,
        Port1Load,
        Port2Short,
        Port2Open,
        Port2Load,
        ThruStep,
        IsolationStep
    };
    static constexpr int doneCount = 7;
    QPushButton* measureButton(int step) const { return buttons.at(size_t(step)); }
    QLabel* statusLabel(int step) const { return labels.at(size_t(step)); }
    bool isDone(int step) const { return step < doneCount && done.at(size_t(step)); }

    // Sweeps both ports at the calibration's stimulus (averaged when asked) into out; false
    // when the measurement failed or was cancelled.
    bool measureTwoPort(vnacal::SweepData& out, bool thru, QLabel* status);
    // SOLR: one sweep of the waves with each port driving; stores the switch and gamma terms.
    bool measureSwitchTerms(QLabel* status);
    void setMeasureButtonsEnabled(bool enabled);

public slots:
    void s1Pressed();
    void o1Pressed();
    void l1Pressed();
    void s2Pressed();
    void o2Pressed();
    void l2Pressed();
    void tPressed();
    void isoPressed();

protected:
    bool calDone() const override;
    void enableMeasureButtons(bool enabled) override { setMeasureButtonsEnabled(enabled); }

private:
    void measureReflection(int step);

    std::array<QPushButton*, 8> buttons{};
    std::array<QLabel*, 8> labels{};
    std::array<bool, doneCount> done{};
};
