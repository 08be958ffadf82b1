// Displayed average noise level of the LT390A.
#pragma once

#include "suites/analyzers/LtDanlTest.h"

class TestDANL_LT390A : public LtDanlTest
{
public:
    TestDANL_LT390A(Bench* bench, Preferences* prefs) : LtDanlTest(bench, prefs, "TestDANL_LT390A") {}
};
