// Image from the I/Q imbalance of the QDX7800's built-in generator, read with the bench's MZ
// analyzer.
#pragma once

#include "suites/receivers/QdxVsgTest.h"

class TestVSGIQImbalance_QDX7800 : public QdxVsgTest
{
public:
    TestVSGIQImbalance_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results)
        : QdxVsgTest(bench, prefs, results, "TestVSGIQImbalance_QDX7800", Measure::IqImbalance)
    {
    }
};
