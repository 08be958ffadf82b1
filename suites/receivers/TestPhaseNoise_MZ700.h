// Phase noise of the MZ700A/B/C at six offsets from the JDLT-7's 1 GHz carrier.
#pragma once

#include "suites/receivers/ReceiverPhaseNoiseTest.h"

class TestPhaseNoise_MZ700 : public ReceiverPhaseNoiseTest
{
public:
    TestPhaseNoise_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverPhaseNoiseTest(bench, prefs, results, "TestPhaseNoise_MZ700")
    {
    }
};
