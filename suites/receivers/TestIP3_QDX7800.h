// Third-order intercept of one QDX7800 receiver channel from 20 MHz to 19.9 GHz; the session
// holds one per channel.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP3_QDX7800 : public ReceiverInterceptTest
{
public:
    TestIP3_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results, int channel)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP3_QDX7800", channel), channel(channel)
    {
    }

    const int channel; // receiver channel 0-3
};
