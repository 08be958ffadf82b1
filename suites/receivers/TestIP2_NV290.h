// Second-order intercept of the NV290, products to 14.6 GHz.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP2_NV290 : public ReceiverInterceptTest
{
public:
    TestIP2_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP2_NV290")
    {
    }
};
