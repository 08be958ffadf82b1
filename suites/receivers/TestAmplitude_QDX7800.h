// Amplitude accuracy of one QDX7800 receiver channel from 10 MHz to 19.9 GHz; the session holds
// one per channel.
#pragma once

#include "suites/receivers/LevelAccuracyTest.h"

class TestAmplitude_QDX7800 : public LevelAccuracyTest
{
public:
    TestAmplitude_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results, int channel)
        : LevelAccuracyTest(bench, prefs, results, "TestAmplitude_QDX7800", channel),
          channel(channel)
    {
    }

    const int channel; // receiver channel 0-3
};
