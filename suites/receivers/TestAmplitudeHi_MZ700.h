// Amplitude accuracy of the MZ700A/B/C from 10 MHz to 20 GHz, at both sweep speeds.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestAmplitudeHi_MZ700 : public LevelAccuracyTest
{
public:
    TestAmplitudeHi_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : LevelAccuracyTest(bench, prefs, results, "TestAmplitudeHi_MZ700")
    {
    }
};
