// The XKD80A's IF flatness test.
#pragma once

#include "suites/generators/XkdIfFlatnessTest.h"

class TestIFFlatness_XKD80A : public XkdIfFlatnessTest
{
    Q_OBJECT

public:
    // Behaviour is all XkdIfFlatnessTest's; this passes on the bench, preferences, results record
    // and class name.
    TestIFFlatness_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdIfFlatnessTest(bench, prefs, results, "TestIFFlatness_XKD80A")
    {
    }
};
