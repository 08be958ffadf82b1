// Output level accuracy of the HW380A tracking generator, 100 kHz to 12.4 GHz.
#pragma once

#include "suites/generators/TrackingAmplitudeTest.h"

class TestAmplitude_HW380A : public TrackingAmplitudeTest
{
public:
    TestAmplitude_HW380A(Bench* bench, Preferences* prefs)
        : TrackingAmplitudeTest(bench, prefs, "TestAmplitude_HW380A")
    {
    }
};
