// Residual signals of the LT390B, input terminated.
#pragma once

#include "suites/analyzers/LtResidualsTest.h"

class TestResiduals_LT390B : public LtResidualsTest
{
public:
    TestResiduals_LT390B(Bench* bench, Preferences* prefs)
        : LtResidualsTest(bench, prefs, "TestResiduals_LT390B")
    {
    }
};
