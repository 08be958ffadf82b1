// Displayed average noise level of the KR80C from 9 kHz to 6 GHz, input terminated.
#pragma once

#include "suites/analyzers/KrDanlTest.h"

class TestDANL_KR80C : public KrDanlTest
{
public:
    TestDANL_KR80C(Bench* bench, Preferences* prefs) : KrDanlTest(bench, prefs, "TestDANL_KR80C") {}
};
