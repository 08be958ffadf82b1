// Phase noise of the NV290 at six offsets from the JDLT-7's 1 GHz carrier.
#pragma once

#include "suites/receivers/ReceiverPhaseNoiseTest.h"

class TestPhaseNoise_NV290 : public ReceiverPhaseNoiseTest
{
public:
    TestPhaseNoise_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverPhaseNoiseTest(bench, prefs, results, "TestPhaseNoise_NV290")
    {
    }
};
