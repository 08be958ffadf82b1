// Timebase error of the LT390A, with the correction of its stored reference.
#pragma once

#include "suites/analyzers/TimebaseTest.h"

class TestTimebase_LT390A : public TimebaseTest
{
public:
    TestTimebase_LT390A(Bench* bench, Preferences* prefs)
        : TimebaseTest(bench, prefs, "TestTimebase_LT390A")
    {
    }
};
