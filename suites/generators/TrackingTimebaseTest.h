// The timebase test of the tracking generators: the frequency error of the generator's 1 GHz
// output, measured on the lab spectrum analyzer or on an MZ700 receiver serving as analyzer and
// judged in ppm; the operator may then have the generator's 10 MHz reference corrected.
// TestTimebase_HW380A and TestTimebase_HW17A are this test with their model's texts.
//
// Threads: run() on the worker; the question (AskUpdateTimebase) on the GUI thread through the
// blocking queued UpdateTimebase, so the worker waits for the answer and the correction is
// written while nothing else drives the generator.
#pragma once

#include "session/CalTest.h"

#include <utility>

class TrackingTimebaseTest : public CalTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    bool checkEquipment(bool probeDut) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

signals:
    // The measured error in Hz of the 1 GHz output.
    void UpdateTimebase(double error);

public slots:
    void AskUpdateTimebase(double error);

protected:
    // model: the name the question uses; logsRefusal: a refused correction also goes to the
    // debug log.
    TrackingTimebaseTest(Bench* bench, Preferences* prefs, const char* className, const char* model,
                         bool logsRefusal);

private:
    // (level dBm, frequency Hz) of the peak at 1 GHz on the analyzer the run uses.
    std::pair<double, double> measurePeak(bool onReceiver);

    const QString model;
    const bool logsRefusal;
};
