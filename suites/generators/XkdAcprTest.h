// The adjacent channel power test of the XKD900A and XKD80A: the stored QPSK waveform played at
// each frequency f_k, one 20 MHz MZ700A trace around it, and the worse of the channels 5 MHz
// below and above relative to the main channel, each integrated over 5 MHz.
// TestACPR_XKD900A and TestACPR_XKD80A are this test with their model.
#pragma once

#include "instruments/dut/Trace.h"
#include "suites/generators/XkdGeneratorTest.h"

#include <vector>

class XkdAcprTest : public XkdGeneratorTest
{
    Q_OBJECT

public:
    // The three channel powers of one trace (dBm) and the ratio (dB) they give.
    struct Channels
    {
        double main;
        double lower;
        double upper;
        double ratio; // the larger of lower - main and upper - main; NaN when any is no reading
    };

    // points: the frequency points k this run measures, in order; empty: all N.
    XkdAcprTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                std::vector<int> points = {});

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The channels of a trace centred on the carrier at f with the sweep's 10 kHz RBW.
    static Channels channels(const Trace& trace, double frequencyHz);
    // Limit 0 up to and including 3 GHz, limit 1 above.
    static int limitIndex(double frequencyHz);

private:
    std::vector<int> plan;
};
