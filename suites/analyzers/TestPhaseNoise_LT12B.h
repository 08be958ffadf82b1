// Phase noise of the LT12B at decade offsets from its carrier.
#pragma once

#include "suites/analyzers/LtPhaseNoiseTest.h"

class TestPhaseNoise_LT12B : public LtPhaseNoiseTest
{
public:
    TestPhaseNoise_LT12B(Bench* bench, Preferences* prefs)
        : LtPhaseNoiseTest(bench, prefs, "TestPhaseNoise_LT12B")
    {
    }
};
