// Amplitude accuracy of the KR80A from 10 MHz to 6 GHz at seven reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeHi_KR80A : public AnalyzerLevelTest
{
public:
    TestAmplitudeHi_KR80A(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeHi_KR80A")
    {
    }
};
