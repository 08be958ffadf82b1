// Displayed average noise level of one QDX7800 receiver channel from 5.1 MHz to 20 GHz; the
// session holds one per channel.
#pragma once

#include "suites/receivers/DanlTest.h"

class TestDANL_QDX7800 : public DanlTest
{
public:
    TestDANL_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results, int channel)
        : DanlTest(bench, prefs, results, "TestDANL_QDX7800", channel), channel(channel)
    {
    }

    const int channel; // receiver channel 0-3
};
