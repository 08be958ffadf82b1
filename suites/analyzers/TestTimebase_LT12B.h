// Timebase error of the LT12B, with the correction of its stored reference.
#pragma once

#include "suites/analyzers/TimebaseTest.h"

class TestTimebase_LT12B : public TimebaseTest
{
public:
    TestTimebase_LT12B(Bench* bench, Preferences* prefs)
        : TimebaseTest(bench, prefs, "TestTimebase_LT12B")
    {
    }
};
