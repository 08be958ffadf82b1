// The receiver tests' phase-noise estimate (ten spectra of 2^24 samples, band power less the
// window's noise bandwidth) on the MZ700A and QDX7800 wrappers against the unit's profile on the
// bench.
#include "AnalyzerBench.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/QDXDevice.h"

#include "SimBench.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr double kCarrierHz = 1e9;
constexpr double kReferenceDbm = 10.0;
constexpr int kOrder = 24;
constexpr double kIfBandwidthHz = 2.5e6;
const double kOffsets[] = {10, 100, 1e3, 1e4, 1e5, 1e6};

// The receivers' profile at 1 GHz on the built-in bench (the MZ700A's; the QDX7800 is given it).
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
    // spectrum: one capture's spectrum in the unit's Trace; noiseBandwidthHz: the window's
    // equivalent noise bandwidth at the capture's bin spacing.
    static std::map<double, double> estimate(const std::function<const double*()>& spectrum,
                                             const AnalyzerDevice& unit, double noiseBandwidthHz,
                                             double* lastPeak = nullptr)
    {
        std::map<double, double> sum;
        for (int n = 0; n < 10; ++n) {
            const double* p = spectrum();
            const Trace& t = unit.lastTrace();
            int m = 0;
            for (int i = 1; i < t.size(); ++i)
                m = p[i] > p[m] ? i : m;
            if (lastPeak != nullptr)
                *lastPeak = p[m];
            if (p[m] < -10.0)
                return {};
            for (double o : kOffsets)
                sum[o] += bandPowerDb(p, t.size(), m, o, t.binSize()) -
                          10.0 * std::log10(noiseBandwidthHz);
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
    // Rate code 16: 3.125 MHz.
    constexpr double kNoiseBandwidthHz = 0.37647783756256104;
    const auto spectrum = [&] {
        return mz.phaseNoiseSpectrum(kCarrierHz, kReferenceDbm, kOrder, 16, kIfBandwidthHz,
                                     3.125e6);
    };

    const std::map<double, double> clean = estimate(spectrum, mz, kNoiseBandwidthHz);
    ASSERT_EQ(clean.size(), 6u);
    for (double o : kOffsets)
        EXPECT_NEAR(clean.at(o), kProfile.at(o), o < 100 ? 2.0 : 1.0) << o << " Hz";

    vtsim::SimBench::instance().setFault("phaseNoise", "MZ", 10.0);
    const std::map<double, double> worse = estimate(spectrum, mz, kNoiseBandwidthHz);
    ASSERT_EQ(worse.size(), 6u);
    for (double o : kOffsets)
        EXPECT_NEAR(worse.at(o) - clean.at(o), 10.0, 1.0) << o << " Hz";

    vtsim::SimBench::instance().clearFaults();
    vtsim::SimBench::instance().removeSource("carrier");
    double peak = 0.0;
    EXPECT_TRUE(estimate(spectrum, mz, kNoiseBandwidthHz, &peak).empty());
    EXPECT_LT(peak, -10.0);
}

// The QDX7800 at its 12.5 MHz rate (code 4), channel 0: the estimate's windows hold 13 bins at
// 100 Hz and 5 at 10 Hz, so the closest offsets are allowed more.
TEST_F(PhaseNoiseLong, QdxEstimateFollowsTheProfileAtItsRate)
{
    editUnit("QDX", [](nlohmann::json& unit) {
        nlohmann::json profile = nlohmann::json::array();
        for (const auto& [offset, dbc] : kProfile)
            profile.push_back({offset, dbc});
        unit["receiver"]["phaseNoiseDbcHz"] = profile;
    });
    QDXDevice qdx;
    ASSERT_TRUE(qdx.open());
    carrier(10.0);
    constexpr double kNoiseBandwidthHz = 1.5059113502502441;
    const auto spectrum = [&] {
        return qdx.phaseNoiseSpectrum(0, kCarrierHz, kReferenceDbm, kOrder, 4, kIfBandwidthHz,
                                      12.5e6);
    };

    const std::map<double, double> estimated = estimate(spectrum, qdx, kNoiseBandwidthHz);
    ASSERT_EQ(estimated.size(), 6u);
    for (double o : kOffsets)
        EXPECT_NEAR(estimated.at(o), kProfile.at(o),
                    o < 100   ? 3.0
                    : o < 1e3 ? 2.0
                              : 1.0)
            << o << " Hz";
    qdx.close();
}

} // namespace
