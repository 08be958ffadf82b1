// Amplitude accuracy of the LT12B from 10 MHz to 4.4 GHz, or below the generator's top, at six
// reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeHi_LT12B : public AnalyzerLevelTest
{
public:
    TestAmplitudeHi_LT12B(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeHi_LT12B")
    {
    }
};
