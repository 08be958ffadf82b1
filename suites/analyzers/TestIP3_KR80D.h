// The KR80D's third-order intercept point, from two tones through the directional couplers.
#pragma once

#include "suites/analyzers/InterceptTest.h"

class TestIP3_KR80D : public InterceptTest
{
public:
    TestIP3_KR80D(Bench* bench, Preferences* prefs)
        : InterceptTest(bench, prefs, "TestIP3_KR80D", CouplerPrompt::Order::Third)
    {
    }
};
