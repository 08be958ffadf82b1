// Amplitude accuracy of the LT390B with a 6 MHz resolution bandwidth at four attenuation
// settings.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeBroadband_LT390B : public AnalyzerLevelTest
{
public:
    TestAmplitudeBroadband_LT390B(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeBroadband_LT390B")
    {
    }
};
