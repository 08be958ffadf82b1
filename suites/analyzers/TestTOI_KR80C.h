// The KR80C's third-order intercept: the worst non-harmonic product of two tones, 10 MHz-6 GHz.
#pragma once

#include "suites/analyzers/KrToiTest.h"

class TestTOI_KR80C : public KrToiTest
{
public:
    TestTOI_KR80C(Bench* bench, Preferences* prefs) : KrToiTest(bench, prefs, "TestTOI_KR80C") {}
};
