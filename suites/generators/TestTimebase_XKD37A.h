// Timebase accuracy of the XKD37A: the frequency error of its 757 MHz output on the KR80C
// analyzer, in ppm. It only measures; the unit is adjusted by hand when it is off.
#pragma once

#include "suites/generators/Xkd37Test.h"

#include <utility>

class TestTimebase_XKD37A : public Xkd37Test
{
    Q_OBJECT

public:
    TestTimebase_XKD37A(Bench* bench, Preferences* prefs);

    void writeReport(ReportDocument* document) override;
    void run() override;

private:
    // (level dBm, frequency Hz) of the analyzer's peak in the span.
    std::pair<double, double> measurePeak(double centreHz, double spanHz);
};
