// AM and FM distortion of the XKD37A: its 434 MHz output modulated by a 1 kHz tone, captured as
// I/Q on the KR80C analyzer and demodulated here (envelope and instantaneous frequency); the
// distortion is harmonics 2 to 9 of the tone over the tone, in percent, AM and FM each against
// its own limit.
#pragma once

#include "suites/generators/Xkd37Test.h"

#include <complex>
#include <vector>

class TestTHD_XKD37A : public Xkd37Test
{
    Q_OBJECT

public:
    TestTHD_XKD37A(Bench* bench, Preferences* prefs);

    void writeReport(ReportDocument* document) override;
    void run() override;

private:
    // A capture of the analysis length, copied out of the analyzer's storage.
    void captureInto(std::vector<std::complex<float>>& iq);
};
