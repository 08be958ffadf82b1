// Second-order intercept of the MZ860B/C, products to 43.4 GHz (40.8 GHz with the IF-output
// option), with the preselector on and a running tone correction.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP2_MZ860 : public ReceiverInterceptTest
{
public:
    TestIP2_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results, bool hasIfOutputOption)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP2_MZ860", hasIfOutputOption),
          hasIfOutputOption(hasIfOutputOption)
    {
    }

    const bool hasIfOutputOption; // shortens the plan
};
