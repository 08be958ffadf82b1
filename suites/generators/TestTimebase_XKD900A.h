// The XKD900A's timebase test with the adjustment of its 10 MHz reference.
#pragma once

#include "suites/generators/XkdTimebaseTest.h"

class TestTimebase_XKD900A : public XkdTimebaseTest
{
    Q_OBJECT

public:
    TestTimebase_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdTimebaseTest(bench, prefs, results, "TestTimebase_XKD900A")
    {
    }
};
