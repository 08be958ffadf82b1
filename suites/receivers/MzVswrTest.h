// The MZ860 VSWR run and report: the lab network analyzer measures the SWR of the unit's RF
// input from 45 MHz to 43.5 GHz in 801 points (752, to 40.84 GHz, assessed with the IF-output
// option) under its stored one-port calibration. A set that is missing, undated, old or made
// for another span is retired under a log name of its own, and the operator calibrates afresh
// (performCalAlert) before the new set is stored under the same name and checked.
//
// A value that is no SWR (not a number, below 1) fails its point. Only a run that ends normally
// assigns its points and stores the record; an operator's calibration cut short by Abort is
// never stored.
#pragma once

#include "suites/receivers/ReceiverTest.h"

class CVectorNetworkAnalyzer;

class MzVswrTest : public ReceiverTest
{
    Q_OBJECT

public:
    static constexpr int kPoints = 801;
    static constexpr int kIfOptionPoints = 752;
    static constexpr double kStartHz = 45e6;
    static constexpr double kStopHz = 43.5e9;
    static constexpr double kStepHz = (kStopHz - kStartHz) / (kPoints - 1);
    static constexpr int kCalMaxAgeDays = 7;
    static constexpr const char* kCalSetName = "MZ860_FC_VSWR_Test";
    static constexpr int kCalAlertMinimumWidth = 600;

    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    const bool hasIfOutputOption;

signals:
    // Asked from the worker; returns once the operator has closed the calibration box.
    void vnaCalNeeded();

public slots:
    void performCalAlert();

protected:
    MzVswrTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
               bool hasIfOutputOption);

private:
    // A valid set of kCalSetName active on the analyzer, by the operator's calibration when
    // needed; false when the run ended (its line given) or was aborted.
    bool ensureCalibration(CVectorNetworkAnalyzer& vna);
    // Gives the line and finishes the run without points, unless Abort was asked.
    void endEarly(const QString& line);
};
