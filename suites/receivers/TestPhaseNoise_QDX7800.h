// Phase noise of the QDX7800's receiver channel 0 at six offsets from the JDLT-7's 1 GHz carrier.
#pragma once

#include "suites/receivers/ReceiverPhaseNoiseTest.h"

class TestPhaseNoise_QDX7800 : public ReceiverPhaseNoiseTest
{
public:
    TestPhaseNoise_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverPhaseNoiseTest(bench, prefs, results, "TestPhaseNoise_QDX7800")
    {
    }
};
