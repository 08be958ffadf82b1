// The rows of the analyzer amplitude-accuracy classes: the KR80 high- and low-range shapes, each
// model a copy with its name and production rule.
#include "suites/analyzers/AnalyzerLevelPlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

using KrLevelPlan = AnalyzerLevelPlan;
using KrRole = StandardType;
using KrRule = AnalyzerTest::LimitRule;

KrLevelPlan krLevelShape(bool high)
{
    KrLevelPlan p{};
    p.family = AnalyzerFamily::KR;
    p.equipment = {high ? KrRole::SigGen : KrRole::FuncGen, KrRole::PowMet, KrRole::PowerSensor,
                   KrRole::Splitter, KrRole::Attenuator};
    p.source = high ? KrRole::SigGen : KrRole::FuncGen;
    if (high) {
        p.pairs = {{-50, -34}, {-40, -26}, {-30, -20}, {-20, -12}, {-10, -5}, {0, 0}, {10, 3}};
        p.frequenciesMHz = {10.1,   16.3,   26.3,   40.1,   57.7,   79.1,   104.3,  133.3,
                            166.1,  202.7,  243.1,  287.3,  335.3,  387.1,  442.7,  502.1,
                            565.3,  632.3,  703.1,  777.7,  856.1,  938.3,  1024.3, 1114.1,
                            1207.7, 1305.1, 1406.3, 1511.3, 1620.1, 1732.7, 1849.1, 1969.3,
                            2093.3, 2221.1, 2352.7, 2488.1, 2627.3, 2770.3, 2917.1, 3067.7,
                            3222.1, 3380.3, 3542.3, 3708.1, 3877.7, 4051.1, 4228.3, 4409.3,
                            4594.1, 4782.7, 4975.1, 5171.3, 5371.3, 5577.1, 5786.7, 5999.9};
        p.rbwHz = 10e3;
        p.frequencyColumnWidth = 12.5f;
        p.valueColumnWidth = 12.5f;
    } else {
        p.pairs = {{-30, -20}, {-20, -12}, {-10, -5}, {0, 0}, {10, 3}};
        p.frequenciesMHz = {0.0091, 0.0244, 0.101, 0.55, 1.01, 2.51, 5.51, 9.99};
        p.rbwHz = 1e3;
        p.frequencyColumnWidth = 20.0f;
        p.valueColumnWidth = 16.0f;
    }
    p.minimumCentreHz = 1.009e6;
    p.warmUpHz = 10e6;
    p.meterExpectedBelowSourceDb = 7.0;
    p.padDb = 10.0;
    p.inputBelowSourceDb = 16.0;
    p.spanHz = 2e6;
    p.vbwHz = 1e3;
    p.specTolerance = 2.0;
    return p;
}

std::vector<KrLevelPlan> buildKrLevelPlans()
{
    std::vector<KrLevelPlan> rows;
    const struct
    {
        const char* high;
        const char* low;
        KrRule rule;
    } models[] = {
        {"TestAmplitudeHi_KR80A", "TestAmplitudeLo_KR80A", KrRule::File},
        {"TestAmplitudeHi_KR80C", "TestAmplitudeLo_KR80C", KrRule::AmplitudeSpec},
        {"TestAmplitudeHi_KR80D", "TestAmplitudeLo_KR80D", KrRule::AmplitudeSpec},
    };
    for (const auto& m : models) {
        KrLevelPlan p = krLevelShape(true);
        p.className = m.high;
        p.limitRule = m.rule;
        rows.push_back(p);
        p = krLevelShape(false);
        p.className = m.low;
        p.limitRule = m.rule;
        rows.push_back(p);
    }
    return rows;
}

// The LT low-range classes: the LT390 over four attenuation settings at one level, the LT12 over
// five reference levels; an A class has fixed tolerances.
KrLevelPlan ltLowShape(bool lt390, bool b)
{
    KrLevelPlan p{};
    p.family = AnalyzerFamily::LT;
    const KrRole sensor = lt390 ? KrRole::PowerSensorLo : KrRole::PowerSensor;
    p.equipment = {KrRole::FuncGen,
                   KrRole::PowMet,
                   {lt390 ? KrRole::PowerSensorFull : KrRole::PowerSensor, sensor,
                    KrRole::PowerSensor},
                   KrRole::Splitter,
                   KrRole::Attenuator};
    p.source = KrRole::FuncGen;
    p.padDb = 10.0;
    p.rbwHz = 100.0;
    p.vbwHz = 100.0;
    p.lineWithFrequency = true;
    if (lt390) {
        for (int i = 0; i < 4; ++i)
            p.pairs.push_back({-30, -20, i, 0, b ? 0.0 : 1.4});
        for (int i = 0; i < 10; ++i)
            p.frequenciesMHz.push_back(0.11 + i);
        p.meterExpectedBelowSourceDb = b ? 6.0 : 10.0;
        p.spanHz = 100e3;
        p.narrowSpanHz = 10e3;
        p.narrowSpanBelowHz = 0.2e6;
        p.gain = 1;
        p.frequencyColumnWidth = 12.5f;
        p.valueColumnWidth = 21.9f;
        p.attenuationColumns = true;
        p.frequencyAsText = b;
        p.heading = b ? AnalyzerLevelPlan::Heading::SpecAndBareLimit
                      : AnalyzerLevelPlan::Heading::Fixed;
        p.fixedHeading = "\nSpec +/- 1.5 dB\nTest Limit +/- 1.4\n";
        p.limitRule = b ? KrRule::AmplitudeSpec : KrRule::File;
        p.specTolerance = b ? 1.5 : 0.0;
    } else {
        const double references[] = {-30, -20, -10, 0, 10};
        const double sources[] = {-20, -12, -5, 0, 3};
        for (int k = 0; k < 5; ++k)
            p.pairs.push_back({references[k], sources[k], -1, k < 4 ? 0 : 1,
                               b ? 0.0 : (k < 4 ? 1.41 : 1.96)});
        p.frequenciesMHz = {0.0091, 0.0244, 0.101, 0.55, 1.01, 2.51, 5.51, 9.99};
        p.warmUpHz = 10e6;
        p.meterExpectedBelowSourceDb = 7.0;
        p.inputBelowSourceDb = 16.0;
        p.spanHz = 200e3;
        p.narrowSpanHz = 10e3;
        p.narrowSpanBelowHz = 1e6;
        if (!b) {
            p.wideBandwidthHz = 6500.0;
            p.wideBandwidthFromHz = 1e6;
        }
        p.frequencyColumnWidth = 20.0f;
        p.valueColumnWidth = 16.0f;
        p.heading = b ? AnalyzerLevelPlan::Heading::SpecPairAndLimitPair
                      : AnalyzerLevelPlan::Heading::Fixed;
        p.fixedHeading = "\nSpec +/- 1.50 dB (reference level <= 0 dBm), +/- 2.00 dB (> 0 dBm)\n"
                         "Test Limit +/- 1.41 dB (reference level <= 0 dBm), +/- 1.96 dB (> 0 "
                         "dBm)\n";
        p.limitRule = b ? KrRule::SpecPairBelow17 : KrRule::File;
        p.specTolerance = b ? 1.5 : 0.0;
        p.specTolerance2 = b ? 2.0 : 0.0;
    }
    return p;
}

std::vector<KrLevelPlan> buildLtLevelPlans()
{
    const struct
    {
        const char* name;
        bool lt390;
        bool b;
    } classes[] = {
        {"TestAmplitudeLo_LT390A", true, false},
        {"TestAmplitudeLo_LT390B", true, true},
        {"TestAmplitudeLo_LT12A", false, false},
        {"TestAmplitudeLo_LT12B", false, true},
    };
    std::vector<KrLevelPlan> rows;
    for (const auto& c : classes) {
        KrLevelPlan p = ltLowShape(c.lt390, c.b);
        p.className = c.name;
        rows.push_back(p);
    }
    return rows;
}

std::vector<KrLevelPlan> buildLevelPlans()
{
    std::vector<KrLevelPlan> rows = buildKrLevelPlans();
    for (const KrLevelPlan& p : buildLtLevelPlans())
        rows.push_back(p);
    return rows;
}

} // namespace

const AnalyzerLevelPlan& analyzerLevelPlan(const char* className)
{
    static const std::vector<KrLevelPlan> plans = buildLevelPlans();
    for (const KrLevelPlan& p : plans) {
        if (std::strcmp(p.className, className) == 0)
            return p;
    }
    qFatal("No amplitude-accuracy plan for %s", className);
}
