// The YLM700's timebase: the frequency error of a 1 GHz tone of port 1, read with the MZ860,
// in ppm against plus or minus the limit.
#pragma once

#include "suites/generators/YlmTest.h"

class TestTimebase_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    TestTimebase_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // Whether a peak of that level is the tone of the estimated level (dBm): no more than 5 dB
    // below it; a failed reading or estimate is none.
    static bool toneFound(double peakDbm, double estimateDbm);
};
