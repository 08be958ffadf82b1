// Amplitude accuracy of the XKD37A: its CW output at six levels and 25 frequencies read on the
// power meter, each within the limit of the set level; the report shows every reading's
// deviation, a column per level.
#pragma once

#include "suites/generators/Xkd37Test.h"

class TestAmplitude_XKD37A : public Xkd37Test
{
    Q_OBJECT

public:
    TestAmplitude_XKD37A(Bench* bench, Preferences* prefs);

    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The unit's published amplitude accuracy, +/- dB.
    double specTolerance = 2.0;
};
