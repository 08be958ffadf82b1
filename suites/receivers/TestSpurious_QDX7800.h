// Input-related spurious responses of one QDX7800 receiver channel from 50 MHz to 20 GHz; the
// session holds one per channel.
#pragma once

#include "suites/receivers/ReceiverSpuriousTest.h"

class TestSpurious_QDX7800 : public ReceiverSpuriousTest
{
public:
    TestSpurious_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results, int channel)
        : ReceiverSpuriousTest(bench, prefs, results, "TestSpurious_QDX7800", channel),
          channel(channel)
    {
    }

    const int channel; // receiver channel 0-3
};
