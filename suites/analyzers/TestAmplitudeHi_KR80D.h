// Amplitude accuracy of the KR80D from 10 MHz to 6 GHz at seven reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeHi_KR80D : public AnalyzerLevelTest
{
public:
    TestAmplitudeHi_KR80D(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeHi_KR80D")
    {
    }
};
