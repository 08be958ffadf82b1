// The LT12A's reading of a +10 dBm input against the power meter's.
#pragma once

#include "suites/analyzers/AnalyzerCompressionTest.h"

class TestCompression_LT12A : public AnalyzerCompressionTest
{
public:
    TestCompression_LT12A(Bench* bench, Preferences* prefs)
        : AnalyzerCompressionTest(bench, prefs, "TestCompression_LT12A")
    {
    }
};
