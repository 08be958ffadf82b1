// Residual signals of the MZ860B/C in three ranges from 100 kHz to 43.5 GHz (40.8 GHz with the
// IF-output option).
#pragma once

#include "suites/receivers/ResidualsTest.h"

class TestResiduals_MZ860 : public ResidualsTest
{
public:
    TestResiduals_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results,
                        bool hasIfOutputOption)
        : ResidualsTest(bench, prefs, results, "TestResiduals_MZ860", hasIfOutputOption),
          hasIfOutputOption(hasIfOutputOption)
    {
    }

    const bool hasIfOutputOption;
};
