// The spurious test of the XKD900A and XKD80A: at each test frequency the generator plays a tone
// 1 MHz above its carrier, and one MZ700A trace over the whole band gives the tone (the highest
// bin) and, with the tone, the carrier feedthrough and the image blanked, the worst other spur
// below 1.75 times the tone's bin. The point is the spur relative to the tone, with the spur's
// frequency in min_val. The XKD900A keeps a trace whose spur lies above -30 dBc in
// "badspur/badspur_<MHz>.csv" of the working folder. TestSpurious_XKD900A and
// TestSpurious_XKD80A are this test with their model.
#pragma once

#include "instruments/dut/Trace.h"
#include "suites/generators/XkdPurityTest.h"

#include <vector>

class XkdSpuriousTest : public XkdPurityTest
{
    Q_OBJECT

public:
    // A run over the points `only` of the plan's list (all when empty).
    XkdSpuriousTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                    const XkdModel& plan, std::vector<int> only);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The test frequency of point k: f_k, 5 MHz higher below 6 GHz.
    static double testFrequency(int k);

    // What one full-band trace holds.
    struct SpurReading
    {
        bool measured = false; // a tone and a spur were found at levels that are readings
        long long toneBin = -1;
        double toneDbm = -1000.0;
        double spurDbc = -1000.0;
        double spurHz = 0.0;
    };
    // Finds the tone and the worst other spur, blanking the tone's, the feedthrough's and the
    // image's windows in the trace. No tone (an empty trace, no bin size) or a window too coarse
    // to hold the tone (bins above 50 kHz) is no reading.
    static SpurReading findSpur(Trace& trace);
    // Writes "badspur/badspur_<MHz>.csv" (relative to the working folder) with up to 4000 bins
    // of the trace as swept around the tone; false when the file cannot be written.
    static bool writeDump(double testHz, const Trace& swept, long long toneBin);
    // A spur above this (dBc, strictly) is dumped.
    static constexpr double kDumpAboveDbc = -30.0;

protected:
    XkdSpuriousTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className);

private:
    // The copy each point's search blanks, kept from point to point of a run: a full-band trace
    // is millions of bins, and fresh memory for it costs more than the search.
    Trace searched;
};
