// The +10 dBm input run and report of the analyzer suites: the source is levelled on the power
// meter to +10 dBm at every frequency, the operator moves its cable to the DUT, and the DUT's
// reading of the same levels is judged against the meter's (|error| at most the limit). The
// classes are this run over their rows (slots, ceiling, bandwidth, limit, equipment).
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

struct AnalyzerCompressionRow;

class AnalyzerCompressionTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

protected:
    AnalyzerCompressionTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Level
    {
        double frequency = 0.0;
        double source = 0.0;    // what the source is set to for the DUT
        double reference = 0.0; // the meter's reading at that setting
        bool levelled = false;  // the meter read the first setting
    };
    // False when an abort ended it. ceilingHz above 0: no slot above it.
    bool levelSource(QVector<Level>& levels, double ceilingHz);
    bool measure(const QVector<Level>& levels, QVector<TestPoint>& points);
    // The allowed |error| (dB); NaN when the file lacks it.
    double limit() const;
    // The frequency of slot 1, 2, ...: 200 MHz apart, the highest one perhaps replaced.
    double slotFrequency(int slot) const;

    const AnalyzerCompressionRow& row;
};
