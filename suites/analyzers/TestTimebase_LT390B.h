// Timebase error of the LT390B, with the correction of its stored reference.
#pragma once

#include "suites/analyzers/TimebaseTest.h"

class TestTimebase_LT390B : public TimebaseTest
{
public:
    TestTimebase_LT390B(Bench* bench, Preferences* prefs)
        : TimebaseTest(bench, prefs, "TestTimebase_LT390B")
    {
    }
};
