// Amplitude accuracy of the MZ860B/C from 10 MHz to 650 MHz with the preselector on.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestPreselectorAccuracy_MZ860 : public LevelAccuracyTest
{
public:
    TestPreselectorAccuracy_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : LevelAccuracyTest(bench, prefs, results, "TestPreselectorAccuracy_MZ860")
    {
    }
};
