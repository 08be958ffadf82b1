// The XKD900A's carrier feedthrough test.
#pragma once

#include "suites/generators/XkdFeedthroughTest.h"

class TestCarrierFeedthrough_XKD900A : public XkdFeedthroughTest
{
    Q_OBJECT

public:
    // All behaviour is XkdFeedthroughTest's; the constructor passes on the bench, preferences,
    // results record and this class's own name.
    TestCarrierFeedthrough_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdFeedthroughTest(bench, prefs, results, "TestCarrierFeedthrough_XKD900A")
    {
    }
};
