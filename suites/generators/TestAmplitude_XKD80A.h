// The XKD80A's amplitude accuracy test.
#pragma once

#include "suites/generators/XkdAmplitudeTest.h"

class TestAmplitude_XKD80A : public XkdAmplitudeTest
{
    Q_OBJECT

public:
    // Everything comes from XkdAmplitudeTest; this only hands it the bench, preferences, results
    // record and class name.
    TestAmplitude_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdAmplitudeTest(bench, prefs, results, "TestAmplitude_XKD80A")
    {
    }
};
