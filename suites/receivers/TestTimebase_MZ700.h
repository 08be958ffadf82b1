// Timebase error of the MZ700A/B/C against a lab generator's 8 GHz carrier, with the offer to
// adjust its coarse tune.
#pragma once

#include "suites/receivers/ReceiverTimebaseTest.h"

class TestTimebase_MZ700 : public ReceiverTimebaseTest
{
public:
    TestTimebase_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverTimebaseTest(bench, prefs, results, "TestTimebase_MZ700")
    {
    }
};
