// Displayed average noise level of the MZ860B/C from 5.1 MHz to 43.5 GHz (40.8 GHz with the
// IF-output option), the limits rising with frequency above 24 GHz.
#pragma once

#include "suites/receivers/DanlTest.h"

class TestDANL_MZ860 : public DanlTest
{
public:
    TestDANL_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results, bool hasIfOutputOption)
        : DanlTest(bench, prefs, results, "TestDANL_MZ860", hasIfOutputOption),
          hasIfOutputOption(hasIfOutputOption)
    {
    }

    const bool hasIfOutputOption;
};
