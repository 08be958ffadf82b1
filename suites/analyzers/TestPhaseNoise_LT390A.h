// Phase noise of the LT390A at decade offsets from its carrier.
#pragma once

#include "suites/analyzers/LtPhaseNoiseTest.h"

class TestPhaseNoise_LT390A : public LtPhaseNoiseTest
{
public:
    TestPhaseNoise_LT390A(Bench* bench, Preferences* prefs)
        : LtPhaseNoiseTest(bench, prefs, "TestPhaseNoise_LT390A")
    {
    }
};
