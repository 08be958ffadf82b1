// Phase noise of the KR80D at five offsets from a 1 GHz carrier.
#pragma once

#include "suites/analyzers/KrPhaseNoiseTest.h"

class TestPhaseNoise_KR80D : public KrPhaseNoiseTest
{
public:
    TestPhaseNoise_KR80D(Bench* bench, Preferences* prefs)
        : KrPhaseNoiseTest(bench, prefs, "TestPhaseNoise_KR80D")
    {
    }
};
