// Second-order intercept of one QDX7800 receiver channel, products to 19.8 GHz; the session
// holds one per channel.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP2_QDX7800 : public ReceiverInterceptTest
{
public:
    TestIP2_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results, int channel)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP2_QDX7800", channel), channel(channel)
    {
    }

    const int channel; // receiver channel 0-3
};
