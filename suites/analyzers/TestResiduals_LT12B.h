// Residual signals of the LT12B, input terminated.
#pragma once

#include "suites/analyzers/LtResidualsTest.h"

class TestResiduals_LT12B : public LtResidualsTest
{
public:
    TestResiduals_LT12B(Bench* bench, Preferences* prefs)
        : LtResidualsTest(bench, prefs, "TestResiduals_LT12B")
    {
    }
};
