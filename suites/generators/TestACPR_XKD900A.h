// The XKD900A's adjacent channel power test.
#pragma once

#include "suites/generators/XkdAcprTest.h"

class TestACPR_XKD900A : public XkdAcprTest
{
    Q_OBJECT

public:
    TestACPR_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdAcprTest(bench, prefs, results, "TestACPR_XKD900A")
    {
    }
};
