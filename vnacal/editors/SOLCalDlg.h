// The one-port (SOL) calibration: measures the short, open and load standards of the kit on the
// calibration's port into the calibration record, each standard over its own frequency range.
#pragma once

#include "vnacal/editors/CalMeasureDialog.h"

#include <array>

class QLabel;
class QPushButton;

class SOLCalDlg : public CalMeasureDialog
{
    Q_OBJECT
public:
    SOLCalDlg(vnacal::Calibration* calibration, vnacal::SweepController* controller,
              std::mutex* sweepLock, QWidget* parent = nullptr);

    enum Step
    {
        ShortStep,
        OpenStep,
        LoadStep
    };
    QPushButton* measureButton(int step) const { return buttons.at(size_t(step)); }
    QLabel* statusLabel(int step) const { return labels.at(size_t(step)); }
    bool isDone(int step) const { return done.at(size_t(step)); }

    // Sweeps the calibration's stimulus on its port (averaged when asked) into out; false when
    // the measurement failed or was cancelled.
    bool measureOnePort(vnacal::SweepData& out, QLabel* status);

public slots:
    void shortPressed();
    void openPressed();
    void loadPressed();

protected:
    bool calDone() const override;
    void enableMeasureButtons(bool enabled) override;

private:
    void measureStep(int step);

    std::array<QPushButton*, 3> buttons{};
    std::array<QLabel*, 3> labels{};
    std::array<bool, 3> done{};
};
