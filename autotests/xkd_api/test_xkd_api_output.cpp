// The outputs of the library's exports as the units play them: the repeated pattern (its length,
// that it plays whole and in order, its restart after a setting), the carrier at the power meter,
// a failing link, a process that exits while a pattern plays, and handles opened, played and
// closed on several threads at once.
#include "XkdApiFixture.h"

#include "RatePlan.h"

#include "BenchPowerMeter.h"
#include "Wait.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace xkdapitest;

// A start whose unit's stream stops moving gives up on the acknowledge after 1 s; one that sees
// it returns well before, also on a busy machine.
constexpr double kAcknowledgeBound = 0.9;

// Under the sanitizers every sample costs tens of times more: the stop's drain of the full rings
// takes seconds, and the samples the unit needs before its status can carry the new pattern bit
// take longer to prepare than the start's own one-second wait. There the time cannot be checked.
bool timedHere()
{
    return testSlowdown() == 1;
}

// Samples dropped after a change and the interpolation of a rate.
struct Plan
{
    int dropped;
    int interpolation;
};

Plan planOf(double rate)
{
    const std::optional<xkd::RatePlan> plan = xkd::makeRatePlan(rate);
    return {plan->filterDelay + 7, plan->interpolation()};
}

long long playedSamples(int serial)
{
    return unit(serial).words.sampleWords;
}

bool contains(const std::vector<long long>& ends, long long value)
{
    return std::find(ends.begin(), ends.end(), value) != ends.end();
}

std::vector<long long> shifted(std::vector<long long> ends, long long by)
{
    for (long long& e : ends)
        e += by;
    return ends;
}

// A 20-sample pattern that is not symmetric in time: one cycle plus a third harmonic.
std::vector<float> twentySamplePattern()
{
    std::vector<float> iq(40);
    for (int k = 0; k < 20; ++k) {
        const auto x = std::polar(0.5, 2 * 3.14159265358979323846 * k / 20.0) +
                       std::polar(0.2, 2 * 3.14159265358979323846 * 3 * k / 20.0);
        iq[2 * std::size_t(k)] = float(x.real());
        iq[2 * std::size_t(k) + 1] = float(x.imag());
    }
    return iq;
}

TEST_F(XkdApiTest, PatternPlaysWholeInOrderAndRestartsFromItsFirstSample)
{
    const int h = openUnit(kUnit900);
    // Digital tuning off: no oscillator phase carries over from one run to the next.
    ASSERT_EQ(xkdSetDigitalTuning(h, 0), xkdNoError);
    ASSERT_EQ(xkdSetFrequency(h, 1.5e9), xkdNoError);
    const std::vector<float> pattern = twentySamplePattern();
    const int submission = 655360; // 20 samples doubled to at least 10 ms at 50e6
    simUnit(kUnit900)->setJournal(true);
    vtos::setTimeScale(1.0);
    ASSERT_EQ(xkdRepeatWaveform(h, pattern.data(), 20), xkdNoError);
    ASSERT_TRUE(waitFor([] { return playedSamples(kUnit900) > 2 * 655360 + 100000; }));
    const bool firstBit = unit(kUnit900).toggleBit;

    ASSERT_EQ(xkdSetFrequency(h, 1.5e9), xkdNoError);
    int active = 0;
    EXPECT_EQ(xkdIsWaveformActive(h, &active), xkdNoError);
    EXPECT_EQ(active, 1);
    const long long before = playedSamples(kUnit900);
    ASSERT_TRUE(waitFor([&] { return playedSamples(kUnit900) > before + 20000; }));
    EXPECT_EQ(xkdAbort(h), xkdNoError);
    vtos::setTimeScale(0.0);
    EXPECT_EQ(xkdIsWaveformActive(h, &active), xkdNoError);
    EXPECT_EQ(active, 0);

    const PlayedRuns runs = playedRuns(simUnit(kUnit900)->journal());
    const int first = firstBit ? 1 : 0;
    const std::vector<uint32_t>& played = runs.samples[first];
    const std::vector<uint32_t>& again = runs.samples[1 - first];
    ASSERT_GT(played.size(), 2u * submission);
    ASSERT_GT(again.size(), 2000u);
    // Submitted whole: 1 ms blocks of 50,000 samples, the last of each 655,360 holding 5,360.
    const std::vector<long long> ends = shifted(runs.headerEnds[first], planOf(50e6).dropped);
    EXPECT_TRUE(contains(ends, submission));
    EXPECT_TRUE(contains(ends, 2 * submission));
    EXPECT_FALSE(contains(ends, 700000));
    // In order and without gaps: every sample repeats 20 samples later, across submissions.
    int breaks = 0;
    for (std::size_t k = 100; k + 20 < played.size(); ++k)
        breaks += nearWord(played[k], played[k + 20]) ? 0 : 1;
    EXPECT_EQ(breaks, 0);
    // From its first sample: the restart plays what the first start played.
    int differ = 0;
    for (std::size_t k = 0; k < 2000; ++k)
        differ += nearWord(played[k], again[k]) ? 0 : 1;
    EXPECT_EQ(differ, 0);
}

TEST_F(XkdApiTest, SettingRestartIsAcknowledgedWellWithinASecond)
{
    const int h = openUnit(kUnit80);
    const std::vector<float> pattern = twentySamplePattern();
    vtos::setTimeScale(1.0);
    ASSERT_EQ(xkdRepeatWaveform(h, pattern.data(), 20), xkdNoError);
    // Once round the sample rings first: pages touched for the first time cost more than the
    // stream itself.
    ASSERT_TRUE(waitFor([] { return playedSamples(kUnit80) > 11000000; }, 60.0));
    for (const double hz : {1.1e9, 1.2e9}) {
        const bool before = unit(kUnit80).toggleBit;
        const auto start = Clock::now();
        ASSERT_EQ(xkdSetFrequency(h, hz), xkdNoError);
        if (timedHere()) {
            // The acknowledge came: the unit plays the blocks of the restarted pattern.
            EXPECT_LT(secondsSince(start), kAcknowledgeBound) << hz;
            EXPECT_NE(unit(kUnit80).toggleBit, before) << hz;
        } else {
            // The restarted pattern reaches the unit all the same.
            EXPECT_TRUE(waitFor([&] { return unit(kUnit80).toggleBit != before; })) << hz;
        }
    }
    EXPECT_EQ(xkdAbort(h), xkdNoError);
}

// Stream words (samples included) the unit received between the first block of the pattern
// with the given bit and the first status read after it, which reports that bit: -1 when there
// is no such block or read.
long long wordsBeforeAcknowledge(const std::vector<vtsim::SimXkdEvent>& events, bool bit)
{
    long long words = -1;
    for (const vtsim::SimXkdEvent& e : events) {
        if (words < 0) {
            if (e.kind == vtsim::SimXkdEvent::Word && (e.value & 0xCF) == 0x0B &&
                bool(e.value & 0x10) == bit)
                words = 0;
        } else if (e.kind == vtsim::SimXkdEvent::Request) {
            if ((e.value >> 16) == 0xB1)
                return words;
        } else {
            ++words;
        }
    }
    return -1;
}

TEST_F(XkdApiTest, PatternStartIsAcknowledgedWithinAFewSends)
{
    // A start waits for the unit to report the new pattern bit: the unit must be asked for its
    // status while the first blocks of the pattern are on their way, not after a round of the
    // sixteen 1 MB transfers. Counted in words sent, not in time: fewer than two sends' worth.
    constexpr long long kTwoSends = 2 * 262144;
    for (const int serial : {kUnit900, kUnit80}) {
        const int h = openUnit(serial);
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(xkdSetFrequency(h, 1e9 + round * 1e8), xkdNoError);
            simUnit(serial)->setJournal(true);
            const bool bit = !unit(serial).toggleBit;
            ASSERT_EQ(xkdOutputCW(h), xkdNoError);
            EXPECT_EQ(unit(serial).toggleBit, bit);
            ASSERT_EQ(xkdAbort(h), xkdNoError);
            const long long words = wordsBeforeAcknowledge(simUnit(serial)->journal(), bit);
            simUnit(serial)->setJournal(false);
            EXPECT_GE(words, 0) << serial << " round " << round;
            EXPECT_LT(words, kTwoSends) << serial << " round " << round;
        }
    }
}

TEST_F(XkdApiTest, CarrierIsOneSampleRepeated)
{
    const int h = openUnit(kUnit80);
    ASSERT_EQ(xkdSetSampleRate(h, 25e6), xkdNoError);
    const Plan plan = planOf(25e6);
    const long long submission = 262144LL * plan.interpolation; // output samples
    simUnit(kUnit80)->setJournal(true);
    vtos::setTimeScale(1.0);
    ASSERT_EQ(xkdOutputCW(h), xkdNoError);
    ASSERT_TRUE(waitFor([&] { return playedSamples(kUnit80) > 2 * submission + 100000; }));
    EXPECT_EQ(xkdAbort(h), xkdNoError);
    vtos::setTimeScale(0.0);

    const PlayedRuns runs = playedRuns(simUnit(kUnit80)->journal());
    const std::vector<long long> ends = shifted(runs.headerEnds[1], plan.dropped);
    EXPECT_TRUE(contains(ends, submission));
    EXPECT_TRUE(contains(ends, 2 * submission));
    EXPECT_FALSE(contains(ends, 11 * 25000LL * plan.interpolation));
    const std::vector<uint32_t>& played = runs.samples[1];
    ASSERT_GT(played.size(), 1000u);
    const uint32_t carrier = played[played.size() / 2];
    EXPECT_NE(carrier & 0xFFFF, 0u);
    int off = 0;
    for (std::size_t k = 200; k < played.size(); ++k)
        off += nearWord(played[k], carrier) ? 0 : 1;
    EXPECT_EQ(off, 0);
}

class XkdApiDefaultBenchTest : public XkdApiTest
{
protected:
    void SetUp() override
    {
        XkdApiTest::SetUp();
        vtsim::SimBench::instance().reset();
    }
};

TEST_F(XkdApiDefaultBenchTest, CarrierReachesThePowerMeterAtItsLevel)
{
    constexpr int kDefaultUnit = 90080027;
    auto& bench = vtsim::SimBench::instance();
    const double loss = 1.5;
    bench.connect("xkd", "powMet", loss); // the default bench's XKD port
    int h = -1;
    ASSERT_EQ(xkdOpenDevice(&h), xkdNoError);
    ASSERT_EQ(xkdSetSampleRate(h, 25e6), xkdNoError);
    ASSERT_EQ(xkdSetFrequency(h, 1e9), xkdNoError);
    ASSERT_EQ(xkdSetLevel(h, -10.0), xkdNoError);
    // The unit plays 50 times slower than real time (and the sanitizer builds' slowdown on top):
    // the host keeps ahead of it even on a busy machine, so the output never pauses for want of
    // samples.
    vtos::setTimeScale(50.0 * testSlowdown());
    ASSERT_EQ(xkdOutputCW(h), xkdNoError);
    ASSERT_TRUE(waitFor([&] { return bench.source(unitId(kDefaultUnit)).has_value(); }));
    const double dbm = benchPowerMeterDbm();
    EXPECT_NEAR(dbm, -10.0 - loss, 0.2);
    EXPECT_NEAR(bench.source(unitId(kDefaultUnit))->frequencyHz, 1e9, 1e3);

    // A unit that puts out 1.5 dB too much shows it.
    bench.setFault("gainError", unitId(kDefaultUnit), 1.5);
    EXPECT_NEAR(benchPowerMeterDbm(), -10.0 - loss + 1.5, 0.2);
    bench.clearFault("gainError", unitId(kDefaultUnit));

    // A transfer that ends short: the output goes, and the link's error sticks.
    bench.setFault("shortTransfer", unitId(kDefaultUnit), 4);
    ASSERT_TRUE(waitFor([&] { return xkdGetUSBStatus(h) == xkdUsbTransferError; }));
    ASSERT_TRUE(waitFor([&] { return !bench.source(unitId(kDefaultUnit)).has_value(); }));
    EXPECT_LT(benchPowerMeterDbm(), -60.0);
    int on = 0;
    EXPECT_EQ(xkdGetRFOutputState(h, &on), xkdUsbTransferError);
    EXPECT_EQ(xkdOutputCW(h), xkdUsbTransferError);
    EXPECT_EQ(xkdAbort(h), xkdUsbTransferError);
    EXPECT_EQ(xkdFlushAndWait(h), xkdUsbTransferError);
    vtos::setTimeScale(0.0);
    // Closing and opening again clears it.
    ASSERT_EQ(xkdCloseDevice(h), xkdNoError);
    bench.clearFault("shortTransfer", unitId(kDefaultUnit));
    ASSERT_EQ(xkdOpenDevice(&h), xkdNoError);
    EXPECT_EQ(xkdGetUSBStatus(h), xkdNoError);
}

TEST_F(XkdApiTest, ProcessExitingWithAPatternPlayingEndsCleanly)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "VT_TIME_SCALE=", 14) != 0 &&
            std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            env.emplace_back(*e);
    }
    env.emplace_back("VT_TIME_SCALE=0.001");
    // The leak checker's scan at exit (over the rings) is not what the bound is about.
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = XKD_EXIT_CHILD;
    char* argv[] = {program, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char c = 0;
    while (said.find('\n') == std::string::npos && read(out[0], &c, 1) == 1)
        said += c;
    const auto start = Clock::now();
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const double took = secondsSince(start);
    close(out[0]);
    EXPECT_EQ(said, "playing\n");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(took, timeBoundMs(1000) / 1000.0);
}

// Handles opened, played, changed and closed on two threads at once: the thread checker's test.
TEST_F(XkdApiTest, OpenPatternCloseLoopsOnTwoThreads)
{
    const std::vector<float> pattern = toneIq(300, 0.02);
    std::atomic<int> failures{0};
    const auto loop = [&](int serial) {
        for (int round = 0; round < 3; ++round) {
            int h = -1;
            if (xkdOpenDeviceBySerial(&h, serial) != xkdNoError) {
                ++failures;
                return;
            }
            int count = 8;
            int serials[8];
            failures += xkdGetDeviceList(serials, &count) == xkdNoError ? 0 : 1;
            failures += xkdRepeatWaveform(h, pattern.data(), 300) == xkdNoError ? 0 : 1;
            failures += xkdSetLevel(h, -30.0 + round) == xkdNoError ? 0 : 1;
            float degreesC = 0;
            failures += xkdReadTemperature(h, &degreesC) == xkdNoError ? 0 : 1;
            int active = 0;
            failures += xkdIsWaveformActive(h, &active) == xkdNoError && active == 1 ? 0 : 1;
            failures += xkdSetFrequency(h, 2e9 + round * 1e6) == xkdNoError ? 0 : 1;
            if (round == 1)
                failures += xkdOutputCW(h) == xkdNoError ? 0 : 1;
            // The last round closes with the pattern playing.
            if (round == 0)
                failures += xkdAbort(h) == xkdNoError ? 0 : 1;
            failures += xkdCloseDevice(h) == xkdNoError ? 0 : 1;
        }
    };
    std::thread other(loop, kUnit80);
    loop(kUnit900);
    other.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(unit(kUnit900).openCount, 0);
    EXPECT_EQ(unit(kUnit80).openCount, 0);
}

} // namespace
