// Residual signals of one QDX7800 receiver channel from 100 kHz to 20 GHz; the session holds one
// per channel.
#pragma once

#include "suites/receivers/ResidualsTest.h"

class TestResiduals_QDX7800 : public ResidualsTest
{
public:
    TestResiduals_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results, int channel)
        : ResidualsTest(bench, prefs, results, "TestResiduals_QDX7800", channel), channel(channel)
    {
    }

    const int channel; // receiver channel 0-3
};
