// The KR80A's reading of a +10 dBm input against the power meter's.
#pragma once

#include "suites/analyzers/AnalyzerCompressionTest.h"

class TestCompression_KR80A : public AnalyzerCompressionTest
{
public:
    TestCompression_KR80A(Bench* bench, Preferences* prefs)
        : AnalyzerCompressionTest(bench, prefs, "TestCompression_KR80A")
    {
    }
};
