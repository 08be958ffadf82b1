// Residual signals of the NV290 in one sweep from 100 kHz to 14.5 GHz.
#pragma once

#include "suites/receivers/ResidualsTest.h"

class TestResiduals_NV290 : public ResidualsTest
{
public:
    TestResiduals_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ResidualsTest(bench, prefs, results, "TestResiduals_NV290")
    {
    }
};
