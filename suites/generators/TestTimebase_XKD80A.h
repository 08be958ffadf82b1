// The XKD80A's timebase test with the adjustment of its 10 MHz reference.
#pragma once

#include "suites/generators/XkdTimebaseTest.h"

class TestTimebase_XKD80A : public XkdTimebaseTest
{
    Q_OBJECT

public:
    TestTimebase_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdTimebaseTest(bench, prefs, results, "TestTimebase_XKD80A")
    {
    }
};
