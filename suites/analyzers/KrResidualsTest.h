// The KR80 residuals run: with the input terminated, 10 MHz to 6 GHz is swept (the KR80A and
// KR80C in three 2 GHz sweeps, the KR80D in 120 sweeps of 50 MHz) and the strongest bin of the
// joined bins, placed by its position among them, is judged against one limit (strictly below);
// the KR80C's limit depends on its serial number.
//
// A sweep that failed or came back short, or a strongest bin that is no level, fails the point.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

class KrResidualsTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    // The KR80C's limit index for a serial number: 1 for the listed serial ranges, else 0.
    static int limitIndexForSerial(int serial);

protected:
    KrResidualsTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    static const Row& rowOf(const char* className);

    // The strongest of the joined bins: its index, level, the bins joined, and whether every
    // sweep came back whole.
    struct Strongest
    {
        long long index = 0;
        double level = -1000.0;
        long long bins = 0;
        bool whole = true;
    };
    Strongest scanWideSweeps();
    Strongest scanSegments();

    const Row& row;
};
