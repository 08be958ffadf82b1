// The XKD80A's carrier feedthrough test.
#pragma once

#include "suites/generators/XkdFeedthroughTest.h"

class TestCarrierFeedthrough_XKD80A : public XkdFeedthroughTest
{
    Q_OBJECT

public:
    // All behaviour is XkdFeedthroughTest's; the constructor passes the bench, preferences,
    // results record and this class's name.
    TestCarrierFeedthrough_XKD80A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdFeedthroughTest(bench, prefs, results, "TestCarrierFeedthrough_XKD80A")
    {
    }
};
