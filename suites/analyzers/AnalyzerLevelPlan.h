// What one analyzer amplitude-accuracy class does, as data: the KR80 and LT high-, low-range and
// broadband tests are one run (AnalyzerLevelTest) over these rows. A lab source feeds a power splitter; the power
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
        int attenuation = -1;        // the DUT's attenuation setting; -1 automatic
        int limitIndex = 0;          // the element of `limits` that is the pair's tolerance
        double fixedTolerance = 0.0; // above 0: the tolerance, whatever the file says
    };

    // The report's opening lines.
    enum class Heading
    {
        SpecAndLimit,         // "\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n"
        SpecAndBareLimit,     // the same without the limit's unit
        SpecPairAndLimitPair, // both rated tolerances and limits 0 and 1, "(> 0 dBm reference level)"
        SpecBandsAndLimitBands, // below 6 GHz and above: specTolerance2 / specTolerance, limits 1 / 0
        Fixed,                  // fixedHeading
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
    int gain = -1;                  // the DUT's gain setting; -1 automatic
    double narrowSpanHz = 0.0;      // the span below narrowSpanBelowHz, when above 0
    double narrowSpanBelowHz = 0.0;
    double wideBandwidthHz = 0.0;   // RBW and VBW from wideBandwidthFromHz on, when above 0
    double wideBandwidthFromHz = 0.0;
    bool lineWithFrequency = false; // the result line starts "freq: %.5f MHz "

    // From upperBandFromHz on (when above 0) the tolerance is element upperLimitIndex of
    // `limits`, or upperFixedTolerance when that is above 0, whatever the pair says.
    double upperBandFromHz = 0.0;
    int upperLimitIndex = 0;
    double upperFixedTolerance = 0.0;
    // A failing point is measured again (source left as it is) up to this many attempts in all;
    // with more than one, each failing attempt is announced with the DUT named retestModel.
    int attempts = 1;
    const char* retestModel = "";
    bool meterAveraging = false; // the meter averages 4 readings during the run, then automatic
    // Above 0: the frequencies stop below the signal generator's top frequency, this at most;
    // a run that completes marks the test frequency-limited from it.
    double fullRangeHz = 0.0;
    bool notApplicableRows = false; // report rows of "N/A" for the frequencies not reached

    float frequencyColumnWidth = 0.0f; // percent
    float valueColumnWidth = 0.0f;
    bool attenuationColumns = false; // "Attenuation\n<10 x setting> dB (dBm)" columns
    bool frequencyAsText = false;    // the frequency cell as text "%.2f", else a number
    Heading heading = Heading::SpecAndLimit;
    const char* fixedHeading = "";

    AnalyzerTest::LimitRule limitRule = AnalyzerTest::LimitRule::File;
    double specTolerance = 0.0;
    double specTolerance2 = 0.0;
};

// The row of a class; a class without one is a fault of the build (fatal).
const AnalyzerLevelPlan& analyzerLevelPlan(const char* className);
