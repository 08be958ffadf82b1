// Timebase error of the QDX7800 against a lab generator's 8 GHz carrier.
#pragma once

#include "suites/receivers/TimebaseTest.h"

class TestTimebase_QDX7800 : public TimebaseTest
{
public:
    TestTimebase_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results)
        : TimebaseTest(bench, prefs, results, "TestTimebase_QDX7800")
    {
    }
};
