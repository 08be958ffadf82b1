// The LO leaking out of one QDX7800 receiver channel's RF input from 54.69 MHz to 19.94 GHz, read
// by the bench's MZ analyzer; the session holds one per channel.
#pragma once

#include "suites/receivers/ReceiverLoLeakageTest.h"

class TestLOLeakage_QDX7800 : public ReceiverLoLeakageTest
{
public:
    TestLOLeakage_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results, int channel)
        : ReceiverLoLeakageTest(bench, prefs, results, "TestLOLeakage_QDX7800", channel),
          channel(channel)
    {
    }

    const int channel; // receiver channel 0-3
};
