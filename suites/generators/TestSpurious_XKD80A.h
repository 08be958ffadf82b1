// The XKD80A's spurious test.
#pragma once

#include "suites/generators/XkdSpuriousTest.h"

// The XKD80A's spurious test: it adds nothing to XkdSpuriousTest beyond passing its own test name.
class TestSpurious_XKD80A : public XkdSpuriousTest
{
    Q_OBJECT

public:
    TestSpurious_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdSpuriousTest(bench, prefs, results, "TestSpurious_XKD80A")
    {
    }
};
