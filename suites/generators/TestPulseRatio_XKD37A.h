// Pulse on/off ratio of the XKD37A: its pulsed output at nine frequencies captured as I/Q on
// the KR80C analyzer; from the first rising edge, the spectrum of a block while the pulse is on
// against one while it is off, at the on block's peak bin.
#pragma once

#include "suites/generators/Xkd37Test.h"

class TestPulseRatio_XKD37A : public Xkd37Test
{
    Q_OBJECT

public:
    TestPulseRatio_XKD37A(Bench* bench, Preferences* prefs);

    void writeReport(ReportDocument* document) override;
    void run() override;
};
