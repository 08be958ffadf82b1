// Phase noise of the LT390B at decade offsets from its carrier.
#pragma once

#include "suites/analyzers/LtPhaseNoiseTest.h"

class TestPhaseNoise_LT390B : public LtPhaseNoiseTest
{
public:
    TestPhaseNoise_LT390B(Bench* bench, Preferences* prefs)
        : LtPhaseNoiseTest(bench, prefs, "TestPhaseNoise_LT390B")
    {
    }
};
