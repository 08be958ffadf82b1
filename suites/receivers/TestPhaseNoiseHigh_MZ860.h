// Phase noise of the MZ860B/C at 1 MHz and 10 MHz from a lab generator's 20 GHz carrier.
#pragma once

#include "suites/receivers/ReceiverPhaseNoiseTest.h"

class TestPhaseNoiseHigh_MZ860 : public ReceiverPhaseNoiseTest
{
public:
    TestPhaseNoiseHigh_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverPhaseNoiseTest(bench, prefs, results, "TestPhaseNoiseHigh_MZ860")
    {
    }
};
