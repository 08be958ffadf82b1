// Close-in phase noise of the MZ860B/C at six offsets, 10 Hz to 1 MHz, from the JDLT-7's 1 GHz
// carrier.
#pragma once

#include "suites/receivers/ReceiverPhaseNoiseTest.h"

class TestPhaseNoiseLow_MZ860 : public ReceiverPhaseNoiseTest
{
public:
    TestPhaseNoiseLow_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverPhaseNoiseTest(bench, prefs, results, "TestPhaseNoiseLow_MZ860")
    {
    }
};
