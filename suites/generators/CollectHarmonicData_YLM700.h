// Typical harmonics of the YLM700 source at one port, for the factory: at each of a hundred
// tones, the levels of its harmonics and sub-harmonics relative to the tone, collected into the
// results record only. Internal: it always passes and has no report.
#pragma once

#include "suites/generators/YlmTest.h"

class CollectHarmonicData_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    CollectHarmonicData_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results, int port);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The products measured, as multiples of the fundamental, in the record's block order.
    static constexpr double kProducts[] = {0.25, 0.5, 0.75, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
    // Whether product j is measured at a test frequency whose fundamental lies at f0 (Hz).
    static bool measuresProduct(int j, double testFrequencyHz, double f0Hz);

private:
    // The measuring loop; false when an abort ended it.
    bool measureHarmonicSweep(RizovOziData& record);
};
