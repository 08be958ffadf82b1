// Phase noise of the LT12A at decade offsets from its carrier.
#pragma once

#include "suites/analyzers/LtPhaseNoiseTest.h"

class TestPhaseNoise_LT12A : public LtPhaseNoiseTest
{
public:
    TestPhaseNoise_LT12A(Bench* bench, Preferences* prefs)
        : LtPhaseNoiseTest(bench, prefs, "TestPhaseNoise_LT12A")
    {
    }
};
