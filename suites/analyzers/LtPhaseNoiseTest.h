// The LT phase-noise run: a carrier from the lab generator straight into the DUT (10.001 GHz on
// the LT390, 3.303 GHz on the LT12), found by a search sweep, then the noise at decade offsets
// above it (100 Hz to 1 MHz, the LT12 to 100 kHz): the median of a 200 Hz sweep at 3 Hz
// resolution, per hertz and relative to the carrier, judged against the offset's limit
// (strictly below). The models differ in carrier, search sweep, offsets and limits (the class's
// row).
//
// No carrier ends the run with "No RF input detected" and no points; an offset without data
// (no trace, an empty one, no level in it) fails its point with the line "No sweep data".
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

#include <vector>

class LtPhaseNoiseTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    // The level at index n/2 of the levels in ascending order (the upper middle for an even n);
    // NaN for none.
    static double medianLevel(std::vector<double> levels);

protected:
    LtPhaseNoiseTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    static const Row& rowOf(const char* className);

    double limitOf(int index) const;

    const Row& row;
};
