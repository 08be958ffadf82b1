// Amplitude accuracy of the MZ700A/B/C from 10 MHz to 650 MHz with the preselector on.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestPreselectorAccuracy_MZ700 : public LevelAccuracyTest
{
public:
    TestPreselectorAccuracy_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : LevelAccuracyTest(bench, prefs, results, "TestPreselectorAccuracy_MZ700")
    {
    }
};
