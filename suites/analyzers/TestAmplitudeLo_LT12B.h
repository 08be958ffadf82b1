// Amplitude accuracy of the LT12B from 9.1 kHz to 9.99 MHz at five reference levels.
#pragma once

#include "suites/analyzers/AnalyzerLevelTest.h"

class TestAmplitudeLo_LT12B : public AnalyzerLevelTest
{
public:
    TestAmplitudeLo_LT12B(Bench* bench, Preferences* prefs)
        : AnalyzerLevelTest(bench, prefs, "TestAmplitudeLo_LT12B")
    {
    }
};
