// Amplitude accuracy of the KR80C from 10 MHz to 6 GHz at seven reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeHi_KR80C : public AnalyzerLevelTest
{
public:
    TestAmplitudeHi_KR80C(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeHi_KR80C")
    {
    }
};
