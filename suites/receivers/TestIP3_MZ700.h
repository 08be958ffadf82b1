// Third-order intercept of the MZ700A/B/C from 20 MHz to 19.9 GHz, with the preselector on.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP3_MZ700 : public ReceiverInterceptTest
{
public:
    TestIP3_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP3_MZ700")
    {
    }
};
