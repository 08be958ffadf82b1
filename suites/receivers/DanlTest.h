// The receiver DANL run and report: with the input terminated, every 10 MHz span of the class's
// plan is swept at a 1 kHz resolution bandwidth, and the median of its trace, per hertz, is
// judged against the limit of its band (strictly below). The classes are this run over their
// rows of DanlPlans.
//
// A span whose sweep gave no trace reads -1000 dBm/Hz and fails. Every end of a run leaves the
// unit at automatic attenuation; only a run that ends normally assigns its points and stores the
// record.
#pragma once

#include "suites/receivers/DanlPlan.h"
#include "suites/receivers/ReceiverTest.h"

#include <vector>

class DanlTest : public ReceiverTest
{
    Q_OBJECT

public:
    bool loadLimits(const QJsonObject& entry) override;
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The last band's limit for units with the HMC862 part (the classes whose plan has it).
    double postRevLimit = 0.0;

    // The noise level in dBm/Hz of one 1 kHz-RBW trace: its median less 30 dB, in single
    // precision; -1000 for an empty trace or a median that is no reading.
    static double noiseReading(const Trace& trace, std::vector<double>& scratch);

protected:
    // argument: the QDX7800's channel, the MZ860's IF-output option (0/1).
    DanlTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
             int argument = 0);

private:
    // The limit of a point at f from the run's limits, with the plan's slope.
    double limitAt(double f, const QVector<double>& bandLimits) const;

    const DanlPlan& plan;
    const int argument;
    std::vector<double> scratch; // the worker's copy of a trace for its median
};
