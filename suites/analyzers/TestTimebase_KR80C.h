// Timebase error of the KR80C, with a correction in ppm offered.
#pragma once

#include "suites/analyzers/TimebaseTest.h"

class TestTimebase_KR80C : public TimebaseTest
{
public:
    TestTimebase_KR80C(Bench* bench, Preferences* prefs)
        : TimebaseTest(bench, prefs, "TestTimebase_KR80C")
    {
    }
};
