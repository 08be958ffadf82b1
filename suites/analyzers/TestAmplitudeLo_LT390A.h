// Amplitude accuracy of the LT390A from 0.11 to 9.11 MHz at four attenuation settings.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeLo_LT390A : public AnalyzerLevelTest
{
public:
    TestAmplitudeLo_LT390A(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeLo_LT390A")
    {
    }
};
