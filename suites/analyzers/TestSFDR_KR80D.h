// The KR80D's spurious-free dynamic range: the strongest other signal under a carrier, in dBc.
#pragma once

#include "suites/analyzers/KrSfdrTest.h"

class TestSFDR_KR80D : public KrSfdrTest
{
public:
    TestSFDR_KR80D(Bench* bench, Preferences* prefs) : KrSfdrTest(bench, prefs, "TestSFDR_KR80D")
    {
    }
};
