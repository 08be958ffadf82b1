// The XKD80A's harmonics test.
#pragma once

#include "suites/generators/XkdHarmonicsTest.h"

class TestHarmonics_XKD80A : public XkdHarmonicsTest
{
    Q_OBJECT

public:
    // Nothing of its own: it hands XkdHarmonicsTest the bench, preferences, results record and
    // this class's name.
    TestHarmonics_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdHarmonicsTest(bench, prefs, results, "TestHarmonics_XKD80A")
    {
    }
};
