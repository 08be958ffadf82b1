// VSWR of the MZ860B/C RF input from 45 MHz to 43.5 GHz (40.84 GHz with the IF-output option).
#pragma once

#include "suites/receivers/MzVswrTest.h"

class TestVSWR_MZ860 : public MzVswrTest
{
public:
    TestVSWR_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results, bool hasIfOutputOption)
        : MzVswrTest(bench, prefs, results, "TestVSWR_MZ860", hasIfOutputOption)
    {
    }
};
