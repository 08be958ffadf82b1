// Timebase error of the LT12A, with the correction of its stored reference.
#pragma once

#include "suites/analyzers/TimebaseTest.h"

class TestTimebase_LT12A : public TimebaseTest
{
public:
    TestTimebase_LT12A(Bench* bench, Preferences* prefs)
        : TimebaseTest(bench, prefs, "TestTimebase_LT12A")
    {
    }
};
