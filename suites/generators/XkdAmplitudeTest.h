// The amplitude accuracy test of the XKD900A and XKD80A: the output level at N frequencies and
// four levels on the power sensor (or power meter), then at -55 dBm on the MZ700A through a
// 10 dB pad, tied to the sensor by the -20 dBm readings of the same frequencies.
// TestAmplitude_XKD900A and TestAmplitude_XKD80A are this test with their model.
//
// Threads: run() on the worker; notifyToSwitchToMZ on the GUI thread through the blocking
// queued switchToMZ, which re-cables the bench for the analyzer phase once the operator has
// answered (never after an abort's default answer).
#pragma once

#include "suites/generators/XkdGeneratorTest.h"

class XkdAmplitudeTest : public XkdGeneratorTest
{
    Q_OBJECT

public:
    // 0.85 x specTolerance, whatever the limits file holds.
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The published tolerance (+/- dB): printed in the report, the base of the production rule.
    const double specTolerance = 2.0;

    // The levels the sensor phase measures, in run order, and the analyzer's level (dBm).
    static constexpr double kSensorLevels[] = {7.0, 0.0, -10.0, -20.0};
    static constexpr double kAnalyzerLevel = -55.0;

    // The test over another row of its model (a shorter frequency list for a quick run); the
    // row must outlive the test.
    XkdAmplitudeTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                     const XkdModel& model);

signals:
    void switchToMZ();

public slots:
    void notifyToSwitchToMZ();

protected:
    XkdAmplitudeTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                     const char* className);
};
