// Amplitude accuracy of the KR80A from 9.1 kHz to 9.99 MHz at five reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeLo_KR80A : public AnalyzerLevelTest
{
public:
    TestAmplitudeLo_KR80A(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeLo_KR80A")
    {
    }
};
