// Suppression of the image 3 GHz below each input at the MZ860 IF output (option).
#pragma once

#include "suites/receivers/MzIfOutputTest.h"

class TestIFOutputImageResponse_MZ860 : public MzIfOutputTest
{
public:
    TestIFOutputImageResponse_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : MzIfOutputTest(bench, prefs, results, "TestIFOutputImageResponse_MZ860",
                         Measure::Image)
    {
    }
};
