// Amplitude accuracy of the MZ860B/C from 100 kHz to 9.99 MHz, at both sweep speeds.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestAmplitudeLo_MZ860 : public LevelAccuracyTest
{
public:
    TestAmplitudeLo_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : LevelAccuracyTest(bench, prefs, results, "TestAmplitudeLo_MZ860")
    {
    }
};
