// The phase-noise test of the XKD900A and XKD80A: one narrow MZ700A trace around the 1 GHz
// carrier, the noise at 10 kHz and 100 kHz offset as the mean of the bins of a window a tenth
// of the offset wide, per Hz and relative to the carrier. TestPhaseNoise_XKD900A and
// TestPhaseNoise_XKD80A are this test with their model. The run takes one sweep and does not
// poll for an abort.
#pragma once

#include "suites/generators/XkdGeneratorTest.h"

#include <vector>

class XkdPhaseNoiseTest : public XkdGeneratorTest
{
    Q_OBJECT

public:
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The noise (dBm/Hz at the 10 Hz RBW) of the window at an offset from the carrier's bin:
    // the mean power of the trace's bins inside it. NaN when the window holds no bin of the
    // trace.
    static double windowNoise(const double* levels, int n, double binSizeHz, int carrierBin,
                              double offsetHz);

protected:
    XkdPhaseNoiseTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                      const char* className);
};
