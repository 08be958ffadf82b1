// The analyzer stand-in's own facts: sweep geometry, unit look-up, waits that end on an abort or
// close, GPS script and coarse tune.
#include "SimAnalyzer.h"
#include "SimBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
