// The timebase run of the analyzer suites: a carrier straight into the DUT (1.003 GHz on the
// KR80, 1 GHz on the LT), whose reading of its frequency gives the error of the unit's timebase
// in ppm. Classes with a correction then ask the operator (TimebaseQuestion) and write it: the
// KR80C adds the error as a correction, the KR80D is first steered by its timebase DAC, whose
// value is then stored, and the LT scales its stored correction by the error in Hz.
//
// The device work stays on the worker: the steering before the question, the write after it;
// the GUI thread only asks. An abort meanwhile answers No, and the run still completes.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

class TimebaseTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

signals:
    // The measured error (ppm; Hz on the LT); the worker waits for the question's answer.
    void UpdateTimebase(double error);

public slots:
    void AskUpdateTimebase(double error);

protected:
    TimebaseTest(Bench* bench, Preferences* prefs, const char* className);

private:
    enum class Correction
    {
        None,     // no question
        AddPpm,   // the error is added to the unit's correction
        SteerDac, // the DAC is steered onto the carrier, then its value stored
        ScaleLt,  // the LT's correction is scaled by the error in Hz
    };
    struct Row
    {
        const char* className;
        AnalyzerFamily family;
        double spanHz; // of the measuring sweep
        Correction correction;
        LimitRule rule;
        double carrierHz;
        double sourceDbm;
        double rbwHz; // and VBW
        double referenceDbm;
        double pointHz;        // the frequency the point is stored at
        double fixedTolerance; // ppm; 0: the file's first limit
    };
    static const Row& rowOf(const char* className);

    // Asks through UpdateTimebase (carrying error); true when the operator answered Yes.
    bool askOperator(double error);
    void addCorrection(double ppm);
    void scaleLtCorrection(double errorHz);
    void steerAndStore(double ppm);

    const Row& row;
    bool accepted = false; // the last answer; written by the GUI thread while the worker waits
};
