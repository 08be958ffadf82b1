// The LO leaking out of the MZ860B/C's RF input from 312.5 MHz to 43.44 GHz (40.78 GHz with the
// IF-output option), read by the lab spectrum analyzer.
#pragma once

#include "suites/receivers/ReceiverLoLeakageTest.h"

class TestLOLeakage_MZ860 : public ReceiverLoLeakageTest
{
public:
    TestLOLeakage_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results,
                        bool hasIfOutputOption)
        : ReceiverLoLeakageTest(bench, prefs, results, "TestLOLeakage_MZ860", hasIfOutputOption),
          hasIfOutputOption(hasIfOutputOption)
    {
    }

    const bool hasIfOutputOption;
};
