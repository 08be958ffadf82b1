// Modulation relative amplitude of the XKD37A: the level of its PSK output at 1 GHz against its
// CW output at the same setting, both on the power meter, the difference within the limit.
#pragma once

#include "suites/generators/Xkd37Test.h"

class TestModRelAmplitude_XKD37A : public Xkd37Test
{
    Q_OBJECT

public:
    TestModRelAmplitude_XKD37A(Bench* bench, Preferences* prefs);

    void writeReport(ReportDocument* document) override;
    void run() override;
};
