// Displayed average noise level of the LT12B.
#pragma once

#include "suites/analyzers/LtDanlTest.h"

class TestDANL_LT12B : public LtDanlTest
{
public:
    TestDANL_LT12B(Bench* bench, Preferences* prefs) : LtDanlTest(bench, prefs, "TestDANL_LT12B") {}
};
