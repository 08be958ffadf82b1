// The KR80 phase-noise run: a carrier near 1 GHz straight into the DUT, the source level lowered
// until the DUT no longer overloads, then the noise a quarter of each trace away from the
// carrier, relative to it and per hertz, averaged over 10 passes at four offsets and 40 at
// 100 Hz. The models differ in the search's start, its attempts, the carrier search's span and
// the gain and attenuation of every sweep (the class's row).
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

#include <array>
#include <vector>

class KrPhaseNoiseTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    static constexpr int kOffsets = 5; // 1 MHz, 100 kHz, 10 kHz, 1 kHz, 100 Hz

    // dBc/Hz of the noise beside the carrier in one trace centred on it, or NaN when the trace
    // is too short for the carrier window (32 bins) or the noise bins lie outside it.
    static double noiseDbcHz(const std::vector<double>& trace, double rbwHz);

protected:
    KrPhaseNoiseTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    static const Row& rowOf(const char* className);

    // False when an abort ended it. Leaves the carrier's frequency in carrierHz.
    bool findLevel(const Row& row);
    // The running means of the offsets; false when an abort ended it.
    bool average(const Row& row, double carrierHz, std::array<double, kOffsets>& means,
                 std::array<bool, kOffsets>& measured);

    const Row& row;
};
