// Output level accuracy of the QDX7800's built-in generator, read with the USB power sensor.
#pragma once

#include "suites/receivers/QdxVsgTest.h"

class TestVSGAmplitude_QDX7800 : public QdxVsgTest
{
public:
    TestVSGAmplitude_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results)
        : QdxVsgTest(bench, prefs, results, "TestVSGAmplitude_QDX7800", Measure::Amplitude)
    {
    }
};
