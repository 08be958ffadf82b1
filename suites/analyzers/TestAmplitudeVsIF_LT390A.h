// The LT390A's level reading across its IF passband, span by span.
#pragma once

#include "suites/analyzers/LtIfResponseTest.h"

class TestAmplitudeVsIF_LT390A : public LtIfResponseTest
{
public:
    TestAmplitudeVsIF_LT390A(Bench* bench, Preferences* prefs)
        : LtIfResponseTest(bench, prefs, "TestAmplitudeVsIF_LT390A")
    {
    }
};
