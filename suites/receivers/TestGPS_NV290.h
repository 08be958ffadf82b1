// GPS lock and timebase discipline of the NV290.
#pragma once

#include "suites/receivers/ReceiverGpsTest.h"

class TestGPS_NV290 : public ReceiverGpsTest
{
public:
    // The session's record is taken as every receiver test takes it; the test writes none.
    TestGPS_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverGpsTest(bench, prefs, results, "TestGPS_NV290")
    {
    }
};
