// Amplitude accuracy of the MZ860B/C from 10 MHz to 43.5 GHz (40.8 GHz with the IF-output
// option), at both sweep speeds.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestAmplitudeHi_MZ860 : public LevelAccuracyTest
{
public:
    TestAmplitudeHi_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results,
                          bool hasIfOutputOption)
        : LevelAccuracyTest(bench, prefs, results, "TestAmplitudeHi_MZ860", hasIfOutputOption),
          hasIfOutputOption(hasIfOutputOption)
    {
    }

    const bool hasIfOutputOption;
};
