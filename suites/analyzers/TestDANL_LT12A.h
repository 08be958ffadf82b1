// Displayed average noise level of the LT12A.
#pragma once

#include "suites/analyzers/LtDanlTest.h"

class TestDANL_LT12A : public LtDanlTest
{
public:
    TestDANL_LT12A(Bench* bench, Preferences* prefs) : LtDanlTest(bench, prefs, "TestDANL_LT12A") {}
};
