// Timebase accuracy of the HW17A tracking generator at 1 GHz, with the offer to correct it.
#pragma once

#include "suites/generators/TrackingTimebaseTest.h"

class TestTimebase_HW17A : public TrackingTimebaseTest
{
public:
    TestTimebase_HW17A(Bench* bench, Preferences* prefs)
        : TrackingTimebaseTest(bench, prefs, "TestTimebase_HW17A", "HW17A", true)
    {
    }
};
