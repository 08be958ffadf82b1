// The rows of the analyzer amplitude-accuracy classes: the KR80 high- and low-range shapes, each
// model a copy with its name and production rule; the LT390 and LT12 shapes, A and B.
#include "suites/analyzers/AnalyzerLevelPlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

using KrLevelPlan = AnalyzerLevelPlan;
using KrRole = StandardType;
using KrRule = AnalyzerTest::LimitRule;

KrLevelPlan krLevelShape(bool high)
{
    // Fields this shape leaves unset (narrowSpanHz, wideBandwidthHz, upperBandFromHz, fullRangeHz
    // and others) keep their value-initialised state. The run tests each of these for > 0 before
    // it uses them.
    KrLevelPlan p{};
    p.family = AnalyzerFamily::KR;
    p.equipment = {high ? KrRole::SigGen : KrRole::FuncGen, KrRole::PowMet, KrRole::PowerSensor,
                   KrRole::Splitter, KrRole::Attenuator};
    p.source = high ? KrRole::SigGen : KrRole::FuncGen;
    if (high) {
        // Each pair is {DUT reference level, source level} in dBm. For example, {-50, -34} sweeps
        // with a -50 dBm reference while the source sends -34 dBm. The report titles that column
        // with input -34 - inputBelowSourceDb (16) = -50 dBm.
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
    // Frequencies below this are swept centred at 1.009 MHz. With the 2 MHz span, that window
    // reaches down to 1.009 - 1 = 0.009 MHz, so the lowest tone, 0.0091 MHz, still falls inside
    // it.
    p.minimumCentreHz = 1.009e6;
    // Before each pair's frequencies, measureAll sets the source to this frequency at the pair's
    // level and takes one meter reading, which it discards.
    p.warmUpHz = 10e6;
    // The meter is told to expect source minus 7 dB, e.g. -34 → -41 dBm. padDb is subtracted from
    // the meter reading to give the level the DUT should show.
    p.meterExpectedBelowSourceDb = 7.0;
    p.padDb = 10.0;
    p.inputBelowSourceDb = 16.0;
    p.spanHz = 2e6;
    p.vbwHz = 1e3;
    p.specTolerance = 2.0;
    return p;
}

// Produces six rows, a high row then a low row for each model. Each row starts from a fresh shape,
// so the low row inherits nothing from the high one. The rows differ by model only in className
// and limitRule.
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

// Used by the LT12 A classes, both low and high range, whose heading is Fixed. The B classes build
// their heading from the spec and the loaded limits instead.
constexpr const char* kLt12LevelFixedHeading =
    "\nSpec +/- 1.50 dB (reference level <= 0 dBm), +/- 2.00 dB (> 0 dBm)\n"
    "Test Limit +/- 1.41 dB (reference level <= 0 dBm), +/- 1.96 dB (> 0 dBm)\n";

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
        // Four pairs at reference -30 dBm and source -20 dBm, with attenuation index 0..3,
        // reported as the 0/10/20/30 dB columns. The A class fixes the tolerance at 1.4 dB. A
        // fixed tolerance of 0 makes toleranceAt use limits[0] instead.
        for (int i = 0; i < 4; ++i)
            p.pairs.push_back({-30, -20, i, 0, b ? 0.0 : 1.4});
        // Ten frequencies: 0.11, 1.11, … 9.11 MHz. With narrowSpanBelowHz at 0.2 MHz, only 0.11
        // MHz is swept with the 10 kHz span; the rest use 100 kHz.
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
        // SpecAndBareLimit prints specTolerance and limits[0]. The A class prints the fixed text
        // below instead.
        p.heading = b ? AnalyzerLevelPlan::Heading::SpecAndBareLimit
                      : AnalyzerLevelPlan::Heading::Fixed;
        p.fixedHeading = "\nSpec +/- 1.5 dB\nTest Limit +/- 1.4\n";
        // AmplitudeSpec makes deriveTestLimit compute the limit from specTolerance (1.5) rather
        // than taking the file's value.
        p.limitRule = b ? KrRule::AmplitudeSpec : KrRule::File;
        p.specTolerance = b ? 1.5 : 0.0;
    } else {
        // Five pairs. Only the +10 dBm reference (k = 4) uses limit index 1 and, for the A class,
        // the 1.96 dB tolerance; the other four use index 0 and 1.41 dB. This matches the ≤ 0 / >
        // 0 dBm split in the heading.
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
        // A class only: from 1 MHz up, both RBW and VBW widen to 6.5 kHz, so 1.01 to 9.99 MHz use
        // 6.5 kHz. Below 1 MHz the points keep 100 Hz and the 10 kHz span.
        if (!b) {
            p.wideBandwidthHz = 6500.0;
            p.wideBandwidthFromHz = 1e6;
        }
        p.frequencyColumnWidth = 20.0f;
        p.valueColumnWidth = 16.0f;
        p.heading = b ? AnalyzerLevelPlan::Heading::SpecPairAndLimitPair
                      : AnalyzerLevelPlan::Heading::Fixed;
        p.fixedHeading = kLt12LevelFixedHeading;
        // SpecPairBelow17: deriveTestLimit derives from specTolerance (1.5) when the file limit is
        // below 1.7, otherwise from specTolerance2 (2.0).
        p.limitRule = b ? KrRule::SpecPairBelow17 : KrRule::File;
        p.specTolerance = b ? 1.5 : 0.0;
        p.specTolerance2 = b ? 2.0 : 0.0;
    }
    return p;
}

// Whole-MHz frequencies from startMHz, fineMHz apart below coarseFromMHz and coarseMHz apart
// from there, while below stopMHz.
std::vector<double> ltSteppedGrid(int startMHz, int fineMHz, int coarseFromMHz, int coarseMHz,
                                  int stopMHz)
{
    std::vector<double> grid;
    // The step is chosen from the current value. For (10, 50, 1000, 200, 12395) this gives 10, 60
    // … 960, then 1010 (960 is still below 1000), then 1210 … 12210: 77 values.
    for (int f = startMHz; f < stopMHz; f += f < coarseFromMHz ? fineMHz : coarseMHz)
        grid.push_back(f);
    return grid;
}

// The LT390 high-range and broadband classes: four attenuation settings, the tolerance by band
// (limits 1 below 6 GHz, 0 from there); an A class has fixed tolerances and other meter levels.
KrLevelPlan lt390HighShape(bool broadband, bool b)
{
    KrLevelPlan p{};
    p.family = AnalyzerFamily::LT;
    p.equipment = {KrRole::SigGen,
                   KrRole::PowMet,
                   {KrRole::PowerSensorFull, KrRole::PowerSensorHi, KrRole::PowerSensor},
                   KrRole::Splitter,
                   KrRole::Attenuator};
    p.source = KrRole::SigGen;
    p.padDb = 10.0;
    p.gain = 1;
    p.lineWithFrequency = true;
    // From 6 GHz up, toleranceAt takes upperFixedTolerance (A: 2.4 or 2.9) or limits[0] (B). Below
    // 6 GHz the pairs' limit index 1 or their fixed 1.4/1.9 applies.
    p.upperBandFromHz = 6e9;
    p.upperLimitIndex = 0;
    const double lowerFixed = broadband ? 1.9 : 1.4;
    p.upperFixedTolerance = b ? 0.0 : (broadband ? 2.9 : 2.4);
    for (int i = 0; i < 4; ++i) {
        // Broadband sources step by 7 dB for A (-25, -18, -11, -4) or by 9 dB for B (-25, -16, -7,
        // 2) at reference +10 dBm. High range holds -25 dBm at reference -10 dBm.
        const double source = broadband ? -25.0 + (b ? 9.0 : 7.0) * i : -25.0;
        p.pairs.push_back({broadband ? 10.0 : -10.0, source, i, 1, b ? 0.0 : lowerFixed});
    }
    if (broadband) {
        // 425, 475 … 975 MHz, then 1025 MHz and on by 200 MHz to 12225 MHz.
        p.frequenciesMHz = ltSteppedGrid(425, 50, 1000, 200, 12395);
        p.spanHz = 250e6;
        p.rbwHz = 6e6;
        p.vbwHz = 6e6;
        p.meterExpectedBelowSourceDb = b ? 6.0 : -10.0;
    } else {
        p.frequenciesMHz = ltSteppedGrid(10, 50, 1000, 200, 12395);
        p.spanHz = 100e3;
        p.rbwHz = 100.0;
        p.vbwHz = 100.0;
        p.meterExpectedBelowSourceDb = b ? 6.0 : -10.0;
        // B retries a failing point up to five sweeps, naming retestModel in each retest message.
        // meterAveraging makes run() set the meter to a fixed 4-reading average and restore
        // automatic averaging afterwards.
        p.attempts = b ? 5 : 1;
        p.retestModel = "LT390";
        p.meterAveraging = b;
    }
    p.frequencyColumnWidth = 12.5f;
    p.valueColumnWidth = 21.9f;
    p.attenuationColumns = true;
    // The band heading prints specTolerance2 and limits[1] for below 6 GHz, and specTolerance and
    // limits[0] above, matching the limit indices set above.
    p.heading = b ? AnalyzerLevelPlan::Heading::SpecBandsAndLimitBands
                  : AnalyzerLevelPlan::Heading::Fixed;
    p.fixedHeading = broadband
                         ? "\nSpec +/- 2.0 dB (<6 GHz), +/- 3.0 dB\nTest Limit +/- 1.9 (<6 GHz), "
                           "+/- 2.9 dB\n"
                         : "\nSpec +/- 1.5 dB (<6 GHz), +/- 2.5 dB\nTest Limit +/- 1.4 (<6 GHz), "
                           "+/- 2.4 dB\n";
    // The B rules give a file limit above the threshold the wider spec. Broadband: > 2.5 → 3.0,
    // else 2.0. High range: > 2.0 → 2.5, else 1.5.
    p.limitRule = !b ? KrRule::File : broadband ? KrRule::SpecPairAbove25 : KrRule::SpecPairAbove20;
    p.specTolerance = !b ? 0.0 : broadband ? 3.0 : 2.5;
    p.specTolerance2 = !b ? 0.0 : broadband ? 2.0 : 1.5;
    return p;
}

// The LT12 high-range classes: six reference levels from 10 MHz in 50 MHz steps; the B class
// stops below the signal generator's top, the A class always goes to 4.4 GHz.
KrLevelPlan lt12HighShape(bool b)
{
    KrLevelPlan p{};
    p.family = AnalyzerFamily::LT;
    p.equipment = {KrRole::SigGen, KrRole::PowMet, KrRole::PowerSensor, KrRole::Splitter,
                   KrRole::Attenuator};
    p.source = KrRole::SigGen;
    // Six pairs. Only the +10 dBm reference (k = 5) uses limit index 1 and, for the A class, 1.96
    // dB.
    const double references[] = {-40, -30, -20, -10, 0, 10};
    const double sources[] = {-26, -20, -12, -5, 0, 3};
    for (int k = 0; k < 6; ++k)
        p.pairs.push_back({references[k], sources[k], -1, k < 5 ? 0 : 1,
                           b ? 0.0 : (k < 5 ? 1.41 : 1.96)});
    // Coarse and fine steps are both 50, so the grid is 10, 60 … 4360 MHz: 88 values, as 4410 is
    // not below 4400.
    p.frequenciesMHz = ltSteppedGrid(10, 50, 4400, 50, 4400);
    p.minimumCentreHz = 109e3;
    p.warmUpHz = 10e6;
    p.meterExpectedBelowSourceDb = 7.0;
    p.padDb = 10.0;
    p.inputBelowSourceDb = 16.0;
    p.spanHz = 200e3;
    p.rbwHz = b ? 100.0 : 6500.0;
    p.vbwHz = p.rbwHz;
    p.lineWithFrequency = true;
    // B only: run() caps the frequencies at min(generator top, 4.4 GHz), and the report lists the
    // frequencies it did not reach as N/A rows.
    p.fullRangeHz = b ? 4.4e9 : 0.0;
    p.notApplicableRows = b;
    p.frequencyColumnWidth = b ? 28.0f : 12.5f;
    p.valueColumnWidth = b ? 12.0f : 12.5f;
    p.heading = b ? AnalyzerLevelPlan::Heading::SpecPairAndLimitPair
                  : AnalyzerLevelPlan::Heading::Fixed;
    p.fixedHeading = kLt12LevelFixedHeading;
    p.limitRule = b ? KrRule::SpecPairBelow17 : KrRule::File;
    p.specTolerance = b ? 1.5 : 0.0;
    p.specTolerance2 = b ? 2.0 : 0.0;
    return p;
}

// Four low-range rows, then six high-range rows. Each row's className is set on the copy held in
// the list.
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
    const struct
    {
        const char* name;
        KrLevelPlan plan;
    } high[] = {
        {"TestAmplitudeHi_LT390A", lt390HighShape(false, false)},
        {"TestAmplitudeHi_LT390B", lt390HighShape(false, true)},
        {"TestAmplitudeBroadband_LT390A", lt390HighShape(true, false)},
        {"TestAmplitudeBroadband_LT390B", lt390HighShape(true, true)},
        {"TestAmplitudeHi_LT12A", lt12HighShape(false)},
        {"TestAmplitudeHi_LT12B", lt12HighShape(true)},
    };
    for (const auto& h : high) {
        rows.push_back(h.plan);
        rows.back().className = h.name;
    }
    return rows;
}

// 6 KR rows followed by 10 LT rows.
std::vector<KrLevelPlan> buildLevelPlans()
{
    std::vector<KrLevelPlan> rows = buildKrLevelPlans();
    for (const KrLevelPlan& p : buildLtLevelPlans())
        rows.push_back(p);
    return rows;
}

} // namespace

// The table is built on the first call and never changed afterwards, so returned references stay
// valid for the rest of the program. Lookup is a linear strcmp over the class names, so className
// must be a non-null C string.
const AnalyzerLevelPlan& analyzerLevelPlan(const char* className)
{
    static const std::vector<KrLevelPlan> plans = buildLevelPlans();
    for (const KrLevelPlan& p : plans) {
        if (std::strcmp(p.className, className) == 0)
            return p;
    }
    // qFatal does not return, so an unknown class name ends the program instead of reaching the
    // end of the function.
    qFatal("No amplitude-accuracy plan for %s", className);
}
