// Input-related spurious responses of the MZ860B/C from 1 MHz to 43.5 GHz (inputs to 40.72 GHz
// with the IF-output option), in dBc of the measured tone.
#pragma once

#include "suites/receivers/ReceiverSpuriousTest.h"

class TestSpurious_MZ860 : public ReceiverSpuriousTest
{
public:
    TestSpurious_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results,
                       bool hasIfOutputOption)
        : ReceiverSpuriousTest(bench, prefs, results, "TestSpurious_MZ860", hasIfOutputOption),
          hasIfOutputOption(hasIfOutputOption)
    {
    }

    const bool hasIfOutputOption;
};
