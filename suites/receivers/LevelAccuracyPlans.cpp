// The rows of the level-accuracy classes: three run shapes, each class a copy of its shape with
// what differs.
#include "suites/receivers/LevelAccuracyPlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

using Plan = LevelAccuracyPlan;
using Role = StandardType;
using Family = ReceiverDut::Family;

// The amplitude runs of the QDX7800, MZ700 and NV290: a reference reading before every point, the
// DUT behind a 10 dB pad expected at -25 dBm.
Plan perPointShape(bool high)
{
    Plan p{};
    p.family = Family::MZ;
    p.equipment =
        high ? std::vector<Role>{Role::SigGen, Role::UsbPowSens, Role::Splitter, Role::Attenuator}
             : std::vector<Role>{Role::FuncGen, Role::PowMet, Role::PowerSensor, Role::Splitter,
                                 Role::Attenuator};
    p.frequencies = high ? Plan::Frequencies::High : Plan::Frequencies::Low;
    p.frequencyCount = high ? 0 : 6;
    p.clampHz = high ? 1.1e6 : 125e3;
    p.source = high ? Role::SigGen : Role::FuncGen;
    p.sourceDbm = -9.0f;
    p.reference = high ? Plan::Reference::SensorRead : Plan::Reference::MeterFetch;
    p.timing = Plan::ReferenceTiming::BeforeSweep;
    p.referenceExpectedDbm = -15.0;
    p.padLossDb = 10.0;
    p.spanHz = high ? 2e6 : 50e3;
    p.rbwHz = high ? 10e3 : 1e3;
    p.vbwHz = 1e3;
    p.referenceLevelDbm = -20.0;
    p.speeds = 1;
    p.specBelow6GHz = 2.0;
    p.specAbove6GHz = 2.0;
    p.limitRule = Plan::LimitRule::AmplitudeSpec;
    p.tables = Plan::Tables::One;
    return p;
}

// The MZ860 amplitude runs: one reference reading per frequency, no pad, both speeds at each
// attenuation setting.
Plan perFrequencyShape(bool high)
{
    Plan p = perPointShape(high);
    p.equipment.pop_back(); // no attenuator
    p.clampHz = 0.0;
    p.sourceDbm = -19.0f;
    p.timing = Plan::ReferenceTiming::PerFrequency;
    p.referenceExpectedDbm = -25.0;
    p.padLossDb = 0.0;
    if (high) {
        p.spanHz = 10e6;
        p.vbwHz = 10e3;
    }
    p.speeds = 2;
    p.speedsPerAttenuation = true;
    p.showsMode = true;
    p.tables = Plan::Tables::PerSpeed;
    return p;
}

// The classes with a limit above 6 GHz (3 dB specified) and the production rule that switches
// at `threshold`.
void splitAt6GHz(Plan& p, double threshold)
{
    p.specAbove6GHz = 3.0;
    p.limitRule = Plan::LimitRule::SpecPair;
    p.pairThreshold = threshold;
}

// The preselector runs: the preselector on, 129 frequencies, one speed.
Plan preselectorShape()
{
    Plan p = perPointShape(true);
    p.frequencies = Plan::Frequencies::Preselector;
    p.frequencyCount = 129;
    p.clampHz = 0.0;
    p.spanHz = 10e6;
    p.vbwHz = 10e3;
    p.referenceLevelDbm = -15.0;
    p.preselector = true;
    p.rowLength = 129;
    return p;
}

std::vector<Plan> buildPlans()
{
    std::vector<Plan> rows;

    // QDX7800: one instance per receiver channel, each filling its channel's block of the
    // section; the file's limits in production too.
    Plan p = perPointShape(true);
    p.className = "TestAmplitude_QDX7800";
    p.family = Family::QDX;
    p.frequencyCount = 240;
    p.detector = 2;
    p.specAbove6GHz = 3.0;
    p.limitRule = Plan::LimitRule::File;
    p.section = QDX7800Section::AmplitudeAccuracy;
    p.rowLength = 240;
    p.channelBlocks = true;
    rows.push_back(p);

    p = perPointShape(true);
    p.className = "TestAmplitudeHi_MZ700";
    p.frequencyCount = 241;
    p.speeds = 2;
    splitAt6GHz(p, 2.5);
    p.section = MZ700Section::AmplitudeAccuracyHigh;
    p.rowLength = 241;
    rows.push_back(p);

    p = perPointShape(false);
    p.className = "TestAmplitudeLo_MZ700";
    p.speeds = 2;
    p.section = MZ700Section::AmplitudeAccuracyLow;
    p.rowLength = 6;
    p.tables = Plan::Tables::PerSpeed;
    rows.push_back(p);

    p = perPointShape(true);
    p.className = "TestAmplitudeHi_NV290";
    p.family = Family::NV;
    p.frequencyCount = 186;
    p.section = NV290Section::AmplitudeAccuracyHigh;
    p.rowLength = 186;
    rows.push_back(p);

    p = perPointShape(false);
    p.className = "TestAmplitudeLo_NV290";
    p.family = Family::NV;
    p.section = NV290Section::AmplitudeAccuracyLow;
    p.rowLength = 6;
    rows.push_back(p);

    p = perFrequencyShape(true);
    p.className = "TestAmplitudeHi_MZ860";
    p.frequencyCount = 476;
    p.optionFrequencyCount = 449;
    splitAt6GHz(p, 2.3);
    p.section = MZ860Section::AmplitudeAccuracyHigh;
    p.rowLength = 476;
    rows.push_back(p);

    p = perFrequencyShape(false);
    p.className = "TestAmplitudeLo_MZ860";
    p.section = MZ860Section::AmplitudeAccuracyLow;
    p.rowLength = 6;
    rows.push_back(p);

    // MZ700: the source and the reference before every point, one wide sweep over the whole
    // plan, the attenuation back to automatic after each point.
    p = preselectorShape();
    p.className = "TestPreselectorAccuracy_MZ700";
    p.sourceDbm = -3.0f;
    p.sourcePerPoint = true;
    p.referenceExpectedDbm = -10.0;
    p.spanHz = 640e6;
    p.fixedCentreHz = 330e6;
    p.attenuationResetPerPoint = true;
    splitAt6GHz(p, 2.5);
    p.section = MZ700Section::PreselectorAccuracy;
    rows.push_back(p);

    // MZ860: the reference after each sweep, no pad, no attenuator on the bench.
    p = preselectorShape();
    p.className = "TestPreselectorAccuracy_MZ860";
    p.equipment.pop_back();
    p.sourceDbm = -13.0f;
    p.reference = Plan::Reference::SensorMeasure;
    p.timing = Plan::ReferenceTiming::AfterSweep;
    p.referenceExpectedDbm = -20.0;
    p.padLossDb = 0.0;
    splitAt6GHz(p, 2.3);
    p.section = MZ860Section::PreselectorAccuracy;
    rows.push_back(p);

    return rows;
}

} // namespace

std::vector<double> LevelAccuracyPlan::plannedFrequencies(int argument) const
{
    const int n = argument != 0 && optionFrequencyCount > 0 ? optionFrequencyCount : frequencyCount;
    std::vector<double> f;
    f.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        switch (frequencies) {
        case Frequencies::High:
            f.push_back(i < 50 ? 10e6 + i * 20e6 : 1e9 + (i - 50) * 100e6);
            break;
        case Frequencies::Low: {
            static const double low[] = {100e3, 550e3, 1.01e6, 2.51e6, 5.51e6, 9.99e6};
            f.push_back(low[i % 6]);
            break;
        }
        case Frequencies::Preselector:
            f.push_back(10e6 + i * 5e6);
            break;
        }
    }
    return f;
}

int LevelAccuracyPlan::pointIndex(int i, int s, int a, int n) const
{
    constexpr int kAttenuations = 7;
    if (speedsPerAttenuation)
        return s * kAttenuations * n + kAttenuations * i + a;
    return (i * speeds + s) * kAttenuations + a;
}

int LevelAccuracyPlan::recordEntry(int i, int s, int a, int argument) const
{
    constexpr int kAttenuations = 7;
    const int block = channelBlocks ? argument : 0;
    return ((block * speeds + s) * kAttenuations + a) * rowLength + i;
}

const LevelAccuracyPlan& levelAccuracyPlan(const char* className)
{
    static const std::vector<LevelAccuracyPlan> plans = buildPlans();
    for (const LevelAccuracyPlan& plan : plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    qFatal("Level-accuracy class %s has no plan", className);
}
