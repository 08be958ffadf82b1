// The KR80D's LO coming out of its RF input, seen by the lab spectrum analyzer.
#pragma once

#include "suites/analyzers/KrLoLeakageTest.h"

class TestLOLeakage_KR80D : public KrLoLeakageTest
{
public:
    TestLOLeakage_KR80D(Bench* bench, Preferences* prefs)
        : KrLoLeakageTest(bench, prefs, "TestLOLeakage_KR80D")
    {
    }
};
