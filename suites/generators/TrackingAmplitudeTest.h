// The amplitude test of the tracking generators: the spectral content of every grid carrier on
// a spectrum analyzer (the lab analyzer, or an open MZ700 receiver, which is much faster), the
// carrier's share of the total power per carrier and level (the harmonic offset), then the
// power meter at every carrier and level with that offset added, and the low frequencies on the
// power meter alone. TestAmplitude_HW380A and TestAmplitude_HW17A are this run over their rows
// of TrackingAmplitudePlans.
//
// Threads: run() on the worker. The three re-cabling prompts are the test's own signals,
// connected blocking queued to its slots, so the worker waits while a box is open; a box that
// an abort answers re-cables nothing. The grid is filled in a copy that becomes the test's at
// the run's normal end, with the points.
#pragma once

#include "session/CalTest.h"
#include "suites/generators/AmplitudeGrid.h"
#include "suites/generators/TrackingAmplitudePlan.h"

class CPowerMeter;

class TrackingAmplitudeTest : public CalTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    bool checkEquipment(bool probeDut) override;
    void writeReport(ReportDocument* document) override;
    void run() override;
    void saveGrid(QJsonObject& object) const override;
    void loadGrid(const QJsonObject& object) override;

    // The grid and offsets behind testPoints.
    const AmplitudeGrid& amplitudeGrid() const { return grid; }

    const TrackingAmplitudePlan& plan;
    const double spec; // dB

signals:
    void promptUserForEquipmentSwap();
    void promptUserForSensorSwitchAndCal();
    void promptUserForSecondSensorConnect();

public slots:
    void PauseForPowMet();
    void PauseForSensorSwitchAndCal();
    void PauseForSecondSensorConnect();

protected:
    TrackingAmplitudeTest(Bench* bench, Preferences* prefs, const char* className);

private:
    // Each is false when an abort ended it.
    bool frequencyFactor(bool onReceiver, double& k);
    bool readHarmonicsOnAnalyzer(AmplitudeGrid& staged, double k);
    bool readHarmonicsOnReceiver(AmplitudeGrid& staged);
    bool deriveOffsets(AmplitudeGrid& staged);
    bool measureGridLevels(const AmplitudeGrid& staged, double k, QVector<TestPoint>& points);
    bool measureLowFrequencies(double k, bool calibrated, QVector<TestPoint>& points);

    double analyzerPeak(double frequencyMhz, double referenceDbm, bool preselect);
    // The meter's reading once two five-reading rounds agree within 0.05 dB: a missing reading
    // (NaN) or the meter's 1000 dBm at once; NaN when ten rounds do not settle or an abort
    // comes.
    double readPowerMeterSettled(double frequencyHz, double levelDbm);
    CPowerMeter* powerMeter() const;
    // The column of a row whose point is the row's carrier.
    int carrierColumn(const std::vector<AmplitudeGridPoint>& row) const;
    TestPoint judge(double frequencyHz, double expectedDbm, double value) const;
    void recableAfter(const QString& text, int step);
    void showEstimatedTime();

    AmplitudeGrid grid;
};
