// Amplitude accuracy of the LT390A from 10 MHz to 12.4 GHz at four attenuation settings.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeHi_LT390A : public AnalyzerLevelTest
{
public:
    TestAmplitudeHi_LT390A(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeHi_LT390A")
    {
    }
};
