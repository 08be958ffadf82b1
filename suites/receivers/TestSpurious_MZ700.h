// Input-related spurious responses of the MZ700: one tone per input of its table, the strongest
// remaining response of the receiver's whole range in dBc.
#pragma once

#include "suites/receivers/ReceiverSpuriousTest.h"

class TestSpurious_MZ700 : public ReceiverSpuriousTest
{
public:
    TestSpurious_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverSpuriousTest(bench, prefs, results, "TestSpurious_MZ700")
    {
    }
};
