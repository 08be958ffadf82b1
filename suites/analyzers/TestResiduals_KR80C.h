// The strongest residual signal of the KR80C from 10 MHz to 6 GHz, input terminated.
#pragma once

#include "suites/analyzers/KrResidualsTest.h"

class TestResiduals_KR80C : public KrResidualsTest
{
public:
    TestResiduals_KR80C(Bench* bench, Preferences* prefs)
        : KrResidualsTest(bench, prefs, "TestResiduals_KR80C")
    {
    }
};
