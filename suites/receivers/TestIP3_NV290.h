// Third-order intercept of the NV290 from 20 MHz to 14.5 GHz.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP3_NV290 : public ReceiverInterceptTest
{
public:
    TestIP3_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP3_NV290")
    {
    }
};
