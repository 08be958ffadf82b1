// Timebase error of the KR80D, with the timebase DAC steered and stored when the operator agrees.
#pragma once

#include "suites/analyzers/TimebaseTest.h"

class TestTimebase_KR80D : public TimebaseTest
{
public:
    TestTimebase_KR80D(Bench* bench, Preferences* prefs)
        : TimebaseTest(bench, prefs, "TestTimebase_KR80D")
    {
    }
};
