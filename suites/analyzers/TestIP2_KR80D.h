// The KR80D's second-order intercept point, from two tones through the directional couplers.
#pragma once

#include "suites/analyzers/InterceptTest.h"

class TestIP2_KR80D : public InterceptTest
{
public:
    TestIP2_KR80D(Bench* bench, Preferences* prefs)
        : InterceptTest(bench, prefs, "TestIP2_KR80D", CouplerPrompt::Order::Second)
    {
    }
};
