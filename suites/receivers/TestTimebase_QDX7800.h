// Timebase error of the QDX7800 against a lab generator's 8 GHz carrier.
#pragma once

#include "suites/receivers/ReceiverTimebaseTest.h"

class TestTimebase_QDX7800 : public ReceiverTimebaseTest
{
public:
    TestTimebase_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results)
        : ReceiverTimebaseTest(bench, prefs, results, "TestTimebase_QDX7800")
    {
    }
};
