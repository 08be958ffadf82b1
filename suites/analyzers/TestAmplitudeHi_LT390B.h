// Amplitude accuracy of the LT390B from 10 MHz to 12.4 GHz at four attenuation settings,
// retesting a failing point.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeHi_LT390B : public AnalyzerLevelTest
{
public:
    TestAmplitudeHi_LT390B(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeHi_LT390B")
    {
    }
};
