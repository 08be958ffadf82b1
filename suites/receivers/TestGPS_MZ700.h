// GPS lock and timebase discipline of the MZ700A/B/C.
#pragma once

#include "suites/receivers/ReceiverGpsTest.h"

class TestGPS_MZ700 : public ReceiverGpsTest
{
public:
    // The session's record is taken as every receiver test takes it; the test writes none.
    TestGPS_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverGpsTest(bench, prefs, results, "TestGPS_MZ700")
    {
    }
};
