// The XKD900A's spurious test.
#pragma once

#include "suites/generators/XkdSpuriousTest.h"

// The XKD900A's spurious test: it adds nothing to XkdSpuriousTest beyond passing its own test
// name.
class TestSpurious_XKD900A : public XkdSpuriousTest
{
    Q_OBJECT

public:
    TestSpurious_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdSpuriousTest(bench, prefs, results, "TestSpurious_XKD900A")
    {
    }
};
