// Residual signals of the MZ700A/B/C in three ranges from 100 kHz to 20 GHz.
#pragma once

#include "suites/receivers/ResidualsTest.h"

class TestResiduals_MZ700 : public ResidualsTest
{
public:
    TestResiduals_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ResidualsTest(bench, prefs, results, "TestResiduals_MZ700")
    {
    }
};
