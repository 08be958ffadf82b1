// What one analyzer amplitude-accuracy class does, as data: the KR80 high- and low-range tests
// are one run (AnalyzerLevelTest) over these rows. A lab source feeds a power splitter; the power
// meter on one arm predicts the level the DUT behind a pad on the other arm must read, for every
// pair of DUT reference level and source level and every frequency of the plan.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

#include <vector>

struct AnalyzerLevelPlan
{
    struct Pair
    {
        double referenceDbm; // the DUT's reference level
        double sourceDbm;
    };

    const char* className = nullptr;
    AnalyzerFamily family = AnalyzerFamily::KR;
    std::vector<AnalyzerTest::Equipment> equipment; // checked after the DUT, in this order
    StandardType source = StandardType::SigGen;

    std::vector<Pair> pairs;            // pair-major point order
    std::vector<double> frequenciesMHz; // of each pair, in order
    double minimumCentreHz = 0.0;       // the DUT and the meter are read no lower than this
    double warmUpHz = 0.0;              // each pair starts with the source and meter here
    double meterExpectedBelowSourceDb = 0.0;
    double padDb = 0.0;            // between the splitter arms: expected DUT level = meter - pad
    double inputBelowSourceDb = 0; // what the report's columns print as the DUT's input

    double spanHz = 0.0;
    double rbwHz = 0.0;
    double vbwHz = 0.0;

    float frequencyColumnWidth = 0.0f; // percent
    float valueColumnWidth = 0.0f;

    AnalyzerTest::LimitRule limitRule = AnalyzerTest::LimitRule::File;
    double specTolerance = 0.0;
};

// The row of a class; a class without one is a fault of the build (fatal).
const AnalyzerLevelPlan& analyzerLevelPlan(const char* className);
