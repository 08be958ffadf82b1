// The XKD80A's phase-noise test.
#pragma once

#include "suites/generators/XkdPhaseNoiseTest.h"

// The XKD80A's phase-noise test: it adds nothing to XkdPhaseNoiseTest beyond passing its own test
// name.
class TestPhaseNoise_XKD80A : public XkdPhaseNoiseTest
{
    Q_OBJECT

public:
    TestPhaseNoise_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdPhaseNoiseTest(bench, prefs, results, "TestPhaseNoise_XKD80A")
    {
    }
};
