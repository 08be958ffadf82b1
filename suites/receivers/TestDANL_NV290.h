// Displayed average noise level of the NV290 from 5.1 MHz to 14.5 GHz.
#pragma once

#include "suites/receivers/DanlTest.h"

class TestDANL_NV290 : public DanlTest
{
public:
    TestDANL_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : DanlTest(bench, prefs, results, "TestDANL_NV290")
    {
    }
};
