// The LO leaking out of the NV290's RF input from 437.76 MHz to 14.42 GHz, read by the lab
// spectrum analyzer; its limits go by the LO's frequency.
#pragma once

#include "suites/receivers/ReceiverLoLeakageTest.h"

class TestLOLeakage_NV290 : public ReceiverLoLeakageTest
{
public:
    TestLOLeakage_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverLoLeakageTest(bench, prefs, results, "TestLOLeakage_NV290")
    {
    }
};
