// Amplitude accuracy of the NV290 from 10 MHz to 14.5 GHz.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestAmplitudeHi_NV290 : public LevelAccuracyTest
{
public:
    TestAmplitudeHi_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : LevelAccuracyTest(bench, prefs, results, "TestAmplitudeHi_NV290")
    {
    }
};
