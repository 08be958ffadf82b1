// Second-order intercept of the MZ700A/B/C, products to 20.2 GHz, with the preselector on.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP2_MZ700 : public ReceiverInterceptTest
{
public:
    TestIP2_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP2_MZ700")
    {
    }
};
