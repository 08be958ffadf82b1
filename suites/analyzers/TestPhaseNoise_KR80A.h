// Phase noise of the KR80A at five offsets from a 1 GHz carrier.
#pragma once

#include "suites/analyzers/KrPhaseNoiseTest.h"

class TestPhaseNoise_KR80A : public KrPhaseNoiseTest
{
public:
    TestPhaseNoise_KR80A(Bench* bench, Preferences* prefs)
        : KrPhaseNoiseTest(bench, prefs, "TestPhaseNoise_KR80A")
    {
    }
};
