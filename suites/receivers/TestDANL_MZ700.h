// Displayed average noise level of the MZ700A/B/C from 5.1 MHz to 20 GHz; units with the HMC862
// part are judged above 15 GHz against the limits file's "post_rev_l".
#pragma once

#include "suites/receivers/DanlTest.h"

class TestDANL_MZ700 : public DanlTest
{
public:
    TestDANL_MZ700(Bench* bench, Preferences* prefs, RizovOziData* results)
        : DanlTest(bench, prefs, results, "TestDANL_MZ700")
    {
    }
};
