// GPS lock and timebase discipline of the MZ860B/C, with or without the IF output option.
#pragma once

#include "suites/receivers/ReceiverGpsTest.h"

class TestGPS_MZ860 : public ReceiverGpsTest
{
public:
    // The session's record is taken as every receiver test takes it; the test writes none.
    TestGPS_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverGpsTest(bench, prefs, results, "TestGPS_MZ860")
    {
    }
};
