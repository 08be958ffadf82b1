// Displayed average noise level of the LT390B.
#pragma once

#include "suites/analyzers/LtDanlTest.h"

class TestDANL_LT390B : public LtDanlTest
{
public:
    TestDANL_LT390B(Bench* bench, Preferences* prefs) : LtDanlTest(bench, prefs, "TestDANL_LT390B") {}
};
