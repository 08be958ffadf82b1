// Residual signals of the LT12A, input terminated.
#pragma once

#include "suites/analyzers/LtResidualsTest.h"

class TestResiduals_LT12A : public LtResidualsTest
{
public:
    TestResiduals_LT12A(Bench* bench, Preferences* prefs)
        : LtResidualsTest(bench, prefs, "TestResiduals_LT12A")
    {
    }
};
