// Timebase accuracy of the HW380A tracking generator at 1 GHz, with the offer to correct it.
#pragma once

#include "suites/generators/TrackingTimebaseTest.h"

class TestTimebase_HW380A : public TrackingTimebaseTest
{
public:
    TestTimebase_HW380A(Bench* bench, Preferences* prefs)
        : TrackingTimebaseTest(bench, prefs, "TestTimebase_HW380A", "HW380A", false)
    {
    }
};
