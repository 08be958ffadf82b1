// Level of the MZ860 IF output (option) for inputs from 24 GHz to 43.5 GHz.
#pragma once

#include "suites/receivers/MzIfOutputTest.h"

class TestIFOutputAmplitude_MZ860 : public MzIfOutputTest
{
public:
    TestIFOutputAmplitude_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : MzIfOutputTest(bench, prefs, results, "TestIFOutputAmplitude_MZ860",
                         Measure::Amplitude)
    {
    }
};
