// The XKD900A's IF flatness test.
#pragma once

#include "suites/generators/XkdIfFlatnessTest.h"

class TestIFFlatness_XKD900A : public XkdIfFlatnessTest
{
    Q_OBJECT

public:
    // Behaviour is all XkdIfFlatnessTest's; this passes on the bench, preferences, results record
    // and its class name.
    TestIFFlatness_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdIfFlatnessTest(bench, prefs, results, "TestIFFlatness_XKD900A")
    {
    }
};
