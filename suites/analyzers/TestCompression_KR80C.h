// The KR80C's reading of a +10 dBm input against the power meter's.
#pragma once

#include "suites/analyzers/AnalyzerCompressionTest.h"

class TestCompression_KR80C : public AnalyzerCompressionTest
{
public:
    TestCompression_KR80C(Bench* bench, Preferences* prefs)
        : AnalyzerCompressionTest(bench, prefs, "TestCompression_KR80C")
    {
    }
};
