// The +10 dBm input run and report of the analyzer suites: the source is levelled on the power
// meter to +10 dBm at every frequency, the operator moves its cable to the DUT, and the DUT's
// reading of the same levels is judged against the meter's (|error| at most the limit).
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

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
    // False when an abort ended it.
    bool levelSource(QVector<Level>& levels);
    bool measure(const QVector<Level>& levels, QVector<TestPoint>& points);
};
