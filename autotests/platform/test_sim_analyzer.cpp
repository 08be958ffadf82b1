// The analyzer stand-in's own facts: sweep geometry, unit look-up, waits that end on an abort or
// close, GPS script and coarse tune, and the LO a unit puts out of its input while it sweeps.
#include "SimAnalyzer.h"
#include "SimAnalyzerLibrary.h"
#include "SimBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using vtsim::SimAnalyzer;
using vtsim::SimBench;

namespace {

bool realSleep(double ms)
{
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    return true;
}

class SimAnalyzerTest : public ::testing::Test
{
protected:
    void TearDown() override { SimBench::instance().reset(); }

    static SimAnalyzer unit(const char* family)
    {
        const auto found = SimAnalyzer::find(family, {});
        EXPECT_TRUE(found.has_value());
        return SimAnalyzer(found.value_or(vtsim::DutUnit{}), 50e6);
    }
};

TEST_F(SimAnalyzerTest, SweepBinsAreRbwOver4096DoubledPastTwoMillion)
{
    const struct
    {
        double span;
        double rbw;
        int points;
        double bin;
    } cases[] = {
        {2e9, 10e3, 819201, 10e3 / 4.096},
        {20e6, 10e3, 8193, 10e3 / 4.096},
        {20e9, 10e3, 2048001, 4 * 10e3 / 4.096}, // 8,192,001 bins halved twice
        {0.0, 10e3, 1, 10e3 / 4.096},
    };
    SimAnalyzer mz = unit("MZ");
    for (const auto& c : cases) {
        mz.setCentreSpan(10e9, c.span);
        mz.setCoupling(c.rbw, c.rbw);
        const SimAnalyzer::SweepGeometry g = mz.sweepGeometry();
        EXPECT_EQ(g.points, c.points) << c.span;
        EXPECT_DOUBLE_EQ(g.binHz, c.bin) << c.span;
        EXPECT_DOUBLE_EQ(g.startHz, 10e9 - c.span / 2);
    }
    mz.setCoupling(0.0, 0.0);
    EXPECT_EQ(mz.sweepGeometry().points, 0);
}

TEST_F(SimAnalyzerTest, FindsTheUsbUnitOrTheUnitAtAnAddress)
{
    EXPECT_TRUE(SimAnalyzer::find("MZ", {}).has_value());
    // Three networked MZ units share the address: the one in the DUT position answers first.
    EXPECT_EQ(SimAnalyzer::find("MZ", "192.168.2.10")->model, "MZ700C");
    ASSERT_TRUE(SimBench::instance().plugIn("MZ860C"));
    EXPECT_EQ(SimAnalyzer::find("MZ", "192.168.2.10")->serial, 86253);
    EXPECT_EQ(SimAnalyzer::find("MZ", {})->model, "MZ700A");
    EXPECT_FALSE(SimAnalyzer::find("MZ", "192.168.2.99").has_value());
    const auto qdx = SimAnalyzer::find("QDX", "192.168.2.10");
    ASSERT_TRUE(qdx.has_value());
    EXPECT_EQ(qdx->serial, 78001);
    EXPECT_FALSE(SimAnalyzer::find("QDX", {}).has_value());
    SimBench::instance().setFault("missing", "MZ");
    EXPECT_FALSE(SimAnalyzer::find("MZ", {}).has_value());
}

TEST_F(SimAnalyzerTest, SilentCallsTimeOutAndWaitsEndOnAbortOrClose)
{
    SimAnalyzer mz = unit("MZ");
    EXPECT_EQ(mz.enter("mzGetSweep", -8, realSleep), 0);
    SimBench::instance().setFault("silent", "MZ");
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(mz.enter("mzGetSweep", -8, realSleep), -8);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

    for (const bool closing : {false, true}) {
        std::atomic<bool> done{false};
        started = std::chrono::steady_clock::now();
        std::thread waiter([&] {
            EXPECT_FALSE(mz.wait(60000, realSleep));
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        closing ? mz.close() : mz.abort();
        waiter.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
}

TEST_F(SimAnalyzerTest, CoarseTuneMovesTheTimebaseAndOutlivesTheConnection)
{
    {
        SimAnalyzer nv = unit("NV");
        EXPECT_EQ(nv.coarseTune(), SimAnalyzer::kNominalCoarseTune);
        nv.setCoarseTune(SimAnalyzer::kNominalCoarseTune + 800); // 100 ppb
    }
    SimAnalyzer again = unit("NV");
    EXPECT_EQ(again.coarseTune(), SimAnalyzer::kNominalCoarseTune + 800);
    EXPECT_NEAR(SimBench::instance().timebaseErrorPpm("NV:29011"), -0.1, 1e-12);
    SimBench::instance().setFault("timebaseError", "NV", 0.1);
    EXPECT_NEAR(SimBench::instance().timebaseErrorPpm("NV:29011"), 0.0, 1e-12);
}

TEST_F(SimAnalyzerTest, IqRateCodesDivideTheBaseRate)
{
    SimAnalyzer mz = unit("MZ");
    EXPECT_TRUE(mz.setIqRateCode(4));
    EXPECT_DOUBLE_EQ(mz.iqSampleRateHz(), 12.5e6);
    EXPECT_FALSE(mz.setIqRateCode(0));
    EXPECT_DOUBLE_EQ(mz.iqSampleRateHz(), 12.5e6);
    mz.setIqBandwidth(2.5e6);
    EXPECT_TRUE(mz.iqSetUpValid());
    mz.setIqBandwidth(20e6);
    EXPECT_FALSE(mz.iqSetUpValid());
}

// A library with an LO offset: from each sweep the unit's LO comes out of its input at the
// sweep's centre plus the offset, at the unit's leakage level and its "loLeakage" fault at the
// LO frequency; the unit's own sweeps never show it; the close takes it away.
TEST_F(SimAnalyzerTest, TheUnitsLoLeavesItsInputFromEachSweepUntilTheClose)
{
    SimBench& bench = SimBench::instance();
    vtsim::SimAnalyzerLibrary library(
        "KR", {0, -1, -2, -3, -4, -5, -6, 7}, [](double) { return true; },
        [](const vtsim::DutUnit&) { return 40e6; });
    library.setLoOffset([](const vtsim::DutUnit&, double) { return 2.42e9; });
    int handle = -1;
    ASSERT_EQ(library.open("open", {}, &handle), 0);
    const std::string lo = SimBench::loSourceId("KR:80110");
    EXPECT_FALSE(bench.source(lo).has_value());

    auto sweepAt = [&](double centreHz) {
        library.call(handle, "configure", [&](SimAnalyzer& u) {
            u.setCentreSpan(centreHz, 1e6);
            u.setCoupling(10e3, 10e3);
            return 0;
        });
        int points = 0;
        double rbw = 0, vbw = 0, start = 0, bin = 0;
        library.sweepParameters(handle, "info", &rbw, &vbw, &start, &bin, &points);
        std::vector<double> min(static_cast<size_t>(points)), max(static_cast<size_t>(points));
        EXPECT_EQ(library.sweep64(handle, "sweep", min.data(), max.data(), points), 0);
        return *std::max_element(max.begin(), max.end());
    };
    sweepAt(20e6);
    auto source = bench.source(lo);
    ASSERT_TRUE(source.has_value());
    EXPECT_DOUBLE_EQ(source->frequencyHz, 2.44e9);
    EXPECT_DOUBLE_EQ(source->levelDbm, -110.0);
    EXPECT_EQ(source->port, "kr");

    vtsim::Fault stronger;
    stronger.name = "loLeakage";
    stronger.target = "KR";
    stronger.value = 60.0;
    stronger.minHz = 2.43e9;
    stronger.maxHz = 2.45e9;
    bench.setFault(stronger);
    sweepAt(20e6);
    EXPECT_DOUBLE_EQ(bench.source(lo)->levelDbm, -50.0);
    bool reachesThePort = false;
    for (const vtsim::Tone& t : bench.tonesAt("kr"))
        reachesThePort = reachesThePort || (t.frequencyHz == 2.44e9 && t.levelDbm == -50.0);
    EXPECT_TRUE(reachesThePort);
    // Swept where its LO stood, the unit sees only its floor; the LO then moves on.
    EXPECT_LT(sweepAt(2.44e9), -90.0);
    EXPECT_DOUBLE_EQ(bench.source(lo)->frequencyHz, 4.86e9);
    EXPECT_DOUBLE_EQ(bench.source(lo)->levelDbm, -110.0);

    EXPECT_EQ(library.close("close", handle), 0);
    EXPECT_FALSE(bench.source(lo).has_value());
}

} // namespace

// The KR and LT units' automatic attenuation: the least of 0-30 dB in 10 dB steps that brings
// the reference level to -10 dBm or below at the mixer.
TEST(SimAnalyzerAttenuation, AutomaticFollowsTheReferenceLevel)
{
    const struct
    {
        double referenceDbm;
        double attenuationDb;
    } cases[] = {{20.0, 30.0}, {10.0, 20.0}, {5.0, 20.0}, {0.0, 10.0},
                 {-10.0, 0.0}, {-50.0, 0.0}, {40.0, 30.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SimAnalyzer::automaticAttenuationDb(c.referenceDbm), c.attenuationDb)
            << c.referenceDbm;
}

// MZ, NV and QDX units take an attenuator index: 0-6 in 5 dB steps; -1 hands the attenuator
// back to the unit, which then follows the reference level; an index past the last is 0 dB. The
// attenuation shows as the rise of the noise floor over the floor at 0 dB.
TEST_F(SimAnalyzerTest, AttenuatorIndexMinusOneIsAutomatic)
{
    SimAnalyzer mz = unit("MZ");
    mz.setCentreSpan(1e9, 2e6);
    mz.setCoupling(10e3, 10e3);
    const auto floorDbm = [&mz] {
        std::vector<float> min(static_cast<size_t>(mz.sweepGeometry().points));
        std::vector<float> max(min.size());
        bool overflow = false;
        EXPECT_TRUE(mz.sweep(min.data(), max.data(), &overflow));
        double sum = 0.0;
        for (const float v : max)
            sum += v;
        return sum / static_cast<double>(max.size());
    };
    mz.setReferenceLevel(15.0);
    mz.setAttenuator(0);
    const double atZero = floorDbm();
    const struct
    {
        int index;
        double attenuationDb;
    } cases[] = {{3, 15.0}, {-1, 30.0}, {6, 30.0}, {7, 0.0}, {-1, 30.0}};
    for (const auto& c : cases) {
        mz.setAttenuator(c.index);
        EXPECT_NEAR(floorDbm() - atZero, c.attenuationDb, 1.0) << c.index;
    }
    mz.setReferenceLevel(0.0); // still automatic: the attenuation moves with the reference
    EXPECT_NEAR(floorDbm() - atZero, 10.0, 1.0);
}
