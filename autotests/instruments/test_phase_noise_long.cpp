// The receiver tests' phase-noise estimate on the MZ700A wrapper (ten spectra of 2^24 samples,
// band power less the window's noise bandwidth) against the unit's profile on the bench.
#include "AnalyzerBench.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/MZDevice.h"

#include "SimBench.h"

#include <cmath>
#include <map>

namespace {

constexpr double kCarrierHz = 1e9;
constexpr int kOrder = 24;
constexpr double kSpanHz = 3.125e6;
constexpr double kNoiseBandwidthHz = 0.37647783756256104;
const double kOffsets[] = {10, 100, 1e3, 1e4, 1e5, 1e6};

// The MZ700A's profile at 1 GHz on the built-in bench.
const std::map<double, double> kProfile = {{10, -80},   {100, -95},  {1e3, -105},
                                           {1e4, -112}, {1e5, -120}, {1e6, -140}};

class PhaseNoiseLong : public AnalyzerBench
{
protected:
    void carrier(double dbm)
    {
        vtsim::Source s;
        s.id = "carrier";
        s.port = "dut";
        s.frequencyHz = kCarrierHz;
        s.levelDbm = dbm;
        s.phaseNoiseDbcHz = -170.0;
        vtsim::SimBench::instance().setSource(s);
    }

    // Offset -> mean estimate over ten spectra, dBc/Hz; empty when a spectrum had no carrier.
    std::map<double, double> estimate(MZDevice& mz, double* lastPeak = nullptr)
    {
        std::map<double, double> sum;
        for (int n = 0; n < 10; ++n) {
            const double* p = mz.phaseNoiseSpectrum(kCarrierHz, 10.0, kOrder, 16, 2.5e6, kSpanHz);
            const Trace& t = mz.lastTrace();
            int m = 0;
            for (int i = 1; i < t.size(); ++i)
                m = p[i] > p[m] ? i : m;
            if (lastPeak != nullptr)
                *lastPeak = p[m];
            if (p[m] < -10.0)
                return {};
            for (double o : kOffsets)
                sum[o] += bandPowerDb(p, t.size(), m, o, t.binSize()) -
                          10.0 * std::log10(kNoiseBandwidthHz);
        }
        for (auto& [o, v] : sum)
            v /= 10.0;
        return sum;
    }
};

TEST_F(PhaseNoiseLong, EstimateFollowsTheProfileAndAPhaseNoiseFault)
{
    MZDevice mz;
    mz.kind = DeviceName::MZ700A;
    ASSERT_TRUE(mz.open());
    carrier(10.0);

    const std::map<double, double> clean = estimate(mz);
    ASSERT_EQ(clean.size(), 6u);
    for (double o : kOffsets)
        EXPECT_NEAR(clean.at(o), kProfile.at(o), o < 100 ? 2.0 : 1.0) << o << " Hz";

    vtsim::SimBench::instance().setFault("phaseNoise", "MZ", 10.0);
    const std::map<double, double> worse = estimate(mz);
    ASSERT_EQ(worse.size(), 6u);
    for (double o : kOffsets)
        EXPECT_NEAR(worse.at(o) - clean.at(o), 10.0, 1.0) << o << " Hz";

    vtsim::SimBench::instance().clearFaults();
    vtsim::SimBench::instance().removeSource("carrier");
    double peak = 0.0;
    EXPECT_TRUE(estimate(mz, &peak).empty());
    EXPECT_LT(peak, -10.0);
}

} // namespace
