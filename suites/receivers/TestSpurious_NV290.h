// Input-related spurious responses of the NV290: one tone per input of its table, the strongest
// remaining response of the receiver's whole range in dBc.
#pragma once

#include "suites/receivers/ReceiverSpuriousTest.h"

class TestSpurious_NV290 : public ReceiverSpuriousTest
{
public:
    TestSpurious_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverSpuriousTest(bench, prefs, results, "TestSpurious_NV290")
    {
    }
};
