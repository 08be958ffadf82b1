// Amplitude accuracy of the NV290 from 100 kHz to 9.99 MHz.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestAmplitudeLo_NV290 : public LevelAccuracyTest
{
public:
    TestAmplitudeLo_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : LevelAccuracyTest(bench, prefs, results, "TestAmplitudeLo_NV290")
    {
    }
};
