// GPS lock and timebase discipline of the QDX7800.
#pragma once

#include "suites/receivers/ReceiverGpsTest.h"

class TestGPS_QDX7800 : public ReceiverGpsTest
{
public:
    // The session's record is taken as every receiver test takes it; the test writes none.
    TestGPS_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverGpsTest(bench, prefs, results, "TestGPS_QDX7800")
    {
    }
};
