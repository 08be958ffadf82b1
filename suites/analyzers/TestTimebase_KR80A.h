// Timebase error of the KR80A.
#pragma once

#include "suites/analyzers/TimebaseTest.h"

class TestTimebase_KR80A : public TimebaseTest
{
public:
    TestTimebase_KR80A(Bench* bench, Preferences* prefs)
        : TimebaseTest(bench, prefs, "TestTimebase_KR80A")
    {
    }
};
