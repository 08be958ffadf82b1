// The LT390B's level reading across its IF passband, span by span.
#pragma once

#include "suites/analyzers/LtIfResponseTest.h"

class TestAmplitudeVsIF_LT390B : public LtIfResponseTest
{
public:
    TestAmplitudeVsIF_LT390B(Bench* bench, Preferences* prefs)
        : LtIfResponseTest(bench, prefs, "TestAmplitudeVsIF_LT390B")
    {
    }
};
