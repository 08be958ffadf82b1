// The LT12B's reading of a +10 dBm input against the power meter's.
#pragma once

#include "suites/analyzers/AnalyzerCompressionTest.h"

class TestCompression_LT12B : public AnalyzerCompressionTest
{
public:
    TestCompression_LT12B(Bench* bench, Preferences* prefs)
        : AnalyzerCompressionTest(bench, prefs, "TestCompression_LT12B")
    {
    }
};
