// The XKD80A's adjacent channel power test.
#pragma once

#include "suites/generators/XkdAcprTest.h"

class TestACPR_XKD80A : public XkdAcprTest
{
    Q_OBJECT

public:
    TestACPR_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdAcprTest(bench, prefs, results, "TestACPR_XKD80A")
    {
    }
};
