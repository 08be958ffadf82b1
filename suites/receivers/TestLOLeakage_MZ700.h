// The LO leaking out of the MZ700's RF input from 312.5 MHz to 20 GHz, read by the lab spectrum
// analyzer.
#pragma once

#include "suites/receivers/ReceiverLoLeakageTest.h"

class TestLOLeakage_MZ700 : public ReceiverLoLeakageTest
{
public:
    TestLOLeakage_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverLoLeakageTest(bench, prefs, results, "TestLOLeakage_MZ700")
    {
    }
};
