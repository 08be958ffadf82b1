// Amplitude accuracy of the KR80D from 9.1 kHz to 9.99 MHz at five reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeLo_KR80D : public AnalyzerLevelTest
{
public:
    TestAmplitudeLo_KR80D(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeLo_KR80D")
    {
    }
};
