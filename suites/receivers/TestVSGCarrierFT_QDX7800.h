// Carrier (LO) feedthrough of the QDX7800's built-in generator, read with the bench's MZ analyzer.
#pragma once

#include "suites/receivers/QdxVsgTest.h"

class TestVSGCarrierFT_QDX7800 : public QdxVsgTest
{
public:
    TestVSGCarrierFT_QDX7800(Bench* bench, Preferences* prefs, RizovOziData* results)
        : QdxVsgTest(bench, prefs, results, "TestVSGCarrierFT_QDX7800", Measure::CarrierFeedthrough)
    {
    }
};
