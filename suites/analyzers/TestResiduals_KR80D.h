// The strongest residual signal of the KR80D from 10 MHz to 6 GHz, input terminated.
#pragma once

#include "suites/analyzers/KrResidualsTest.h"

class TestResiduals_KR80D : public KrResidualsTest
{
public:
    TestResiduals_KR80D(Bench* bench, Preferences* prefs)
        : KrResidualsTest(bench, prefs, "TestResiduals_KR80D")
    {
    }
};
