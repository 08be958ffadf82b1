// Third-order intercept of the MZ860B/C from 100 MHz to 43.4 GHz (40.8 GHz with the IF-output
// option), with the preselector on and a running tone correction.
#pragma once

#include "suites/receivers/ReceiverInterceptTest.h"

class TestIP3_MZ860 : public ReceiverInterceptTest
{
public:
    TestIP3_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results, bool hasIfOutputOption)
        : ReceiverInterceptTest(bench, prefs, results, "TestIP3_MZ860", hasIfOutputOption),
          hasIfOutputOption(hasIfOutputOption)
    {
    }

    const bool hasIfOutputOption; // shortens the plan
};
