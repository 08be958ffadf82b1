// Residual signals of the LT390A, input terminated.
#pragma once

#include "suites/analyzers/LtResidualsTest.h"

class TestResiduals_LT390A : public LtResidualsTest
{
public:
    TestResiduals_LT390A(Bench* bench, Preferences* prefs)
        : LtResidualsTest(bench, prefs, "TestResiduals_LT390A")
    {
    }
};
