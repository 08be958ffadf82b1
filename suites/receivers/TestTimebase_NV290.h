// Timebase error of the NV290 against a lab generator's 8 GHz carrier, with the offer to
// adjust its coarse tune.
#pragma once

#include "suites/receivers/ReceiverTimebaseTest.h"

class TestTimebase_NV290 : public ReceiverTimebaseTest
{
public:
    TestTimebase_NV290(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverTimebaseTest(bench, prefs, results, "TestTimebase_NV290")
    {
    }
};
