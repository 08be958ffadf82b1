// Timebase error of the MZ860B/C against a lab generator's 8 GHz carrier, with the offer to
// adjust its coarse tune.
#pragma once

#include "suites/receivers/ReceiverTimebaseTest.h"

class TestTimebase_MZ860 : public ReceiverTimebaseTest
{
public:
    TestTimebase_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverTimebaseTest(bench, prefs, results, "TestTimebase_MZ860")
    {
    }
};
