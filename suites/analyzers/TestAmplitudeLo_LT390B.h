// Amplitude accuracy of the LT390B from 0.11 to 9.11 MHz at four attenuation settings.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeLo_LT390B : public AnalyzerLevelTest
{
public:
    TestAmplitudeLo_LT390B(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeLo_LT390B")
    {
    }
};
