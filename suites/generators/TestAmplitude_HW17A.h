// Output level accuracy of the HW17A tracking generator, 9 kHz to 4.4 GHz.
#pragma once

#include "suites/generators/TrackingAmplitudeTest.h"

class TestAmplitude_HW17A : public TrackingAmplitudeTest
{
public:
    TestAmplitude_HW17A(Bench* bench, Preferences* prefs)
        : TrackingAmplitudeTest(bench, prefs, "TestAmplitude_HW17A")
    {
    }
};
