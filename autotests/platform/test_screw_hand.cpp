// The technician's hand at a unit's adjustment screw: the pace and the round it turns, and on
// the bench which looks let it turn.
#include "ScrewHand.h"
#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using vtsim::ScrewHand;
using vtsim::SimBench;
using namespace std::chrono_literals;

// The offsets a hand leaves after looks `stepMs` apart, at a time scale.
std::vector<double> offsets(ScrewHand& hand, int looks, std::chrono::milliseconds step,
                            double timeScale, ScrewHand::Clock::time_point& now)
{
    std::vector<double> seen;
    for (int k = 0; k < looks; ++k) {
        hand.look(now, timeScale);
        seen.push_back(hand.offsetHz());
        now += step;
    }
    return seen;
}

TEST(ScrewHand, TurnsDownUpAndBackAtAHumanPaceThenRests)
{
    ScrewHand hand(vtsim::ScrewHandPlan{}); // 1.2 kHz each way, 100 Hz/s, 2 s reads, 10 s rest
    ScrewHand::Clock::time_point now{};
    // Looks every 100 ms in real time: 10 Hz a look once turning.
    const std::vector<double> seen = offsets(hand, 600, 100ms, 1.0, now);
    EXPECT_NEAR(seen[20], 0.0, 1e-6) << "reads for two seconds first";
    EXPECT_NEAR(seen[21], -10.0, 1e-9);
    const auto lowest = std::min_element(seen.begin(), seen.end());
    const auto highest = std::max_element(seen.begin(), seen.end());
    EXPECT_NEAR(*lowest, -1200.0, 1e-6);
    EXPECT_NEAR(*highest, 1200.0, 1e-6);
    EXPECT_LT(lowest, highest) << "down first, then up";
    // Down 12 s, up 24 s, back 12 s and four reads of 2 s: done after 54 s, then at rest.
    EXPECT_NEAR(seen[545], 0.0, 1e-6);
    EXPECT_NEAR(seen[599], 0.0, 1e-6);
    for (std::size_t k = 1; k < seen.size(); ++k)
        ASSERT_LE(std::abs(seen[k] - seen[k - 1]), 10.0 + 1e-9) << k;

    // The rest runs on while nobody looks: after a break the next look starts another round,
    // which reads for two seconds and turns down again.
    now += 60s;
    const std::vector<double> again = offsets(hand, 30, 100ms, 1.0, now);
    EXPECT_NEAR(again[15], 0.0, 1e-6);
    EXPECT_NEAR(again[29], -140.0, 1e-6);
}

TEST(ScrewHand, TurnsOnlyWhileTheReadoutFollowsItsScaledTime)
{
    const struct
    {
        const char* what;
        double timeScale;
        std::chrono::milliseconds step;
        double perLookHz; // once turning
    } cases[] = {
        {"a hundredth of real time", 0.01, 1ms, 10.0},
        {"looks far apart: half a second's turn each", 1.0, 5s, 50.0},
        {"time scale 0: half a second's turn each", 0.0, 1ms, 50.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScrewHand hand(vtsim::ScrewHandPlan{});
        ScrewHand::Clock::time_point now{};
        const std::vector<double> seen = offsets(hand, 60, c.step, c.timeScale, now);
        const auto first =
            std::find_if(seen.begin(), seen.end(), [](double x) { return std::abs(x) > 1e-6; });
        ASSERT_NE(first, seen.end());
        EXPECT_NEAR(*first, -c.perLookHz, 1e-6);
        EXPECT_NEAR(*(first + 1), -2.0 * c.perLookHz, 1e-6);
    }
}

class ScrewHandOnTheBench : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedScale = vtos::timeScale();
        vtos::setTimeScale(0.0);
    }
    void TearDown() override
    {
        vtos::setTimeScale(m_savedScale);
        SimBench::instance().reset();
    }

    // Sweeps of the MZ700A's renderer: `looks` of the given span centred on 1 GHz.
    static double offsetAfter(int looks, double spanHz)
    {
        SimBench& bench = SimBench::instance();
        vtsim::SweepSettings sweep;
        sweep.points = 401;
        sweep.binHz = spanHz / double(sweep.points);
        sweep.startHz = 1e9 - spanHz / 2.0;
        std::vector<double> levels(sweep.points);
        for (int k = 0; k < looks; ++k)
            bench.renderSweep("MZ:70342", {}, sweep, levels.data());
        return bench.source("JDLT:70007")->frequencyHz - 1e9;
    }

private:
    double m_savedScale = 1.0;
};

TEST_F(ScrewHandOnTheBench, TurnsTheUnitInTheDutPositionOnCloseLooksOnly)
{
    const struct
    {
        const char* what;
        const char* plugged;
        double spanHz;
        bool scripted; // a test took the hand away
        bool turns;
    } cases[] = {
        {"the JDLT-7's frequency readout", "JDLT-7", 10e3, false, true},
        {"a wide sweep", "JDLT-7", 6.099e9, false, false},
        {"the JDLT-7 as another unit's reference", "MZ700A", 10e3, false, false},
        {"the screw turned by the test itself", "JDLT-7", 10e3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBench& bench = SimBench::instance();
        bench.reset();
        ASSERT_TRUE(bench.plugIn(c.plugged));
        if (c.scripted) {
            vtsim::Source source = *bench.source("JDLT:70007");
            source.screwHand.reset();
            bench.setSource(source);
        }
        // At time scale 0 every look is half a second: reads 2 s, then 50 Hz a look.
        const double offset = offsetAfter(10, c.spanHz);
        EXPECT_EQ(offset, c.turns ? -250.0 : 0.0);
    }
}

} // namespace
