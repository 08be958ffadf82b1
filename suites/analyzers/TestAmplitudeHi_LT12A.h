// Amplitude accuracy of the LT12A from 10 MHz to 4.4 GHz at six reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeHi_LT12A : public AnalyzerLevelTest
{
public:
    TestAmplitudeHi_LT12A(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeHi_LT12A")
    {
    }
};
