/*
 * Drives SweepController against the simulated analyzer of the VnaBench fixture and checks the
 * library calls it makes, as SimBench records them, along with its status codes and the sweep
 * records it fills. Each test attaches a controller to the fixture's analyzer handle before
 * configuring, because an unattached controller makes no calls at all. SimBench's command log is
 * cleared just before the step under test, so commands() holds only that step's calls. connect and
 * setFault change what the simulated unit answers. Background sweeps follow the order beginSweep,
 * polling sweepStatus, then finishSweep or abortSweep, while getSweep and getOnePortSweep hand
 * back a finished record.
 */
#include "VnaBench.h"
#include "vnacal/SweepController.h"

#include "ylm_api.h"

#include <QElapsedTimer>

#include <atomic>
#include <complex>
#include <memory>
#include <thread>

using vnacal::Stimulus;
using vnacal::SweepController;
using vnacal::SweepData;
using vtsim::SimBench;

namespace {

// Builds the default stimulus: 11 points over 1 to 2 GHz at a 1 kHz IF bandwidth. Span is set by
// hand to match Start and Stop. The expected command lists depend on these exact values, for
// example ylmSweepSetStartStop(1000000000, 2000000000).
Stimulus smallStimulus(int points = 11)
{
    Stimulus s;
    s.StartFreq = 1e9;
    s.StopFreq = 2e9;
    s.Span = 1e9;
    s.SweepPoints = points;
    s.IFBW = 1000.0;
    return s;
}

using SweepControllerTest = VnaBench;

} // namespace

TEST_F(SweepControllerTest, BothConfigurationsMakeTheirCallsInOrderInEveryPowerMode)
{
    struct Mode
    {
        int config;
        std::string power;
    };
    // Pairs each power configuration with the one power call expected in its slot. With
    // ManualAtten at 12.7, config 2 expects ylmSweepSetAtten(12), so the fraction is dropped.
    // Config 3 passes ManualPower -7.5 through unchanged as a level.
    const Mode modes[] = {{0, "ylmSweepSetAtten(0)"},
                          {1, "ylmSweepSetAtten(30)"},
                          {2, "ylmSweepSetAtten(12)"},
                          {3, "ylmSweepSetLevel(-7.5)"}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.config);
        Stimulus s = smallStimulus();
        s.PowerConfig = mode.config;
        s.ManualAtten = 12.7;
        s.ManualPower = -7.5;
        // A fresh controller for each mode, so nothing from the previous mode's configure carries
        // over.
        SweepController controller;
        ASSERT_TRUE(controller.attach(analyzer.handle()));

        // Cleared after attach, so the ordered list compared below holds only the configure calls,
        // ending in ylmReconfigure.
        SimBench::instance().clearCommands();
        EXPECT_TRUE(controller.configureTwoPort(s, true, true, true, true, false));
        const std::vector<std::string> twoPort = {"ylmSetDataType(0)",
                                                  "ylmSweepSetPorts(1, 1)",
                                                  "ylmSweepSetFreqLinear(1)",
                                                  "ylmSweepSetPoints(11)",
                                                  "ylmSweepSetStartStop(1000000000, 2000000000)",
                                                  "ylmSweepSetIFBandwidth(1000)",
                                                  "ylmSweepSetRFEnabled(1)",
                                                  mode.power,
                                                  "ylmSweepSetHDR(1, 0)",
                                                  "ylmSweepSetSOLRModel(0)",
                                                  "ylmReconfigure()"};
        EXPECT_EQ(commands(), twoPort);
        EXPECT_EQ(controller.lastStatus(), 0);

        SimBench::instance().clearCommands();
        EXPECT_TRUE(controller.configureOnePort(s, 1));
        // The one-port list uses the same stimulus but differs from the two-port one: data type 1,
        // ports (0, 1), HDR (0, 0), and no RF-enabled or SOLR-model call.
        const std::vector<std::string> onePort = {"ylmSetDataType(1)",
                                                  "ylmSweepSetPorts(0, 1)",
                                                  "ylmSweepSetFreqLinear(1)",
                                                  "ylmSweepSetPoints(11)",
                                                  "ylmSweepSetStartStop(1000000000, 2000000000)",
                                                  "ylmSweepSetIFBandwidth(1000)",
                                                  mode.power,
                                                  "ylmSweepSetHDR(0, 0)",
                                                  "ylmReconfigure()"};
        EXPECT_EQ(commands(), onePort);
    }
    // Neither HDR receiver: the SOLR model.
    SweepController controller;
    controller.attach(analyzer.handle());
    SimBench::instance().clearCommands();
    controller.configureTwoPort(smallStimulus(), false, true, false, false, false);
    EXPECT_EQ(commands().at(6), "ylmSweepSetRFEnabled(0)");
    EXPECT_EQ(commands().at(9), "ylmSweepSetSOLRModel(1)");
}

TEST_F(SweepControllerTest, AttachKeepsTheFirstHandleAndRefusesAClosedAnalyzer)
{
    // Only the first successful attach is kept: attaching to 9 afterwards still returns true, but
    // deviceHandle stays 7.
    SweepController kept;
    EXPECT_TRUE(kept.attach(7));
    EXPECT_TRUE(kept.attach(9));
    EXPECT_EQ(kept.deviceHandle(), 7);

    // A wrapper that is not open hands out -1: there is nothing to sweep.
    YLM700Device closed;
    // A refused attach leaves the controller unattached, and a later attach to an open analyzer
    // still succeeds.
    SweepController refused;
    EXPECT_FALSE(refused.attach(closed.handle()));
    EXPECT_FALSE(refused.isAttached());
    EXPECT_TRUE(refused.attach(analyzer.handle()));

    // A controller that was never attached fails both configure calls and sends nothing to the
    // library.
    SweepController never;
    SimBench::instance().clearCommands();
    EXPECT_FALSE(never.configureTwoPort(smallStimulus(), true, true, true, true, false));
    EXPECT_FALSE(never.configureOnePort(smallStimulus(), 0));
    EXPECT_TRUE(commands().empty());
}

TEST_F(SweepControllerTest, StatusCountsADisabledPortAsDoneAndNoPointsAsNothingDone)
{
    SweepController controller;
    controller.attach(analyzer.handle());
    // The third flag is false. done2 must read the full 101 from the very first poll, so the
    // disabled port counts as finished and percent follows done1 alone.
    controller.configureTwoPort(smallStimulus(101), true, true, false, true, false);
    SweepData sweep;
    controller.beginSweep(sweep);
    int done1 = -1;
    int done2 = -1;
    double percent = -1.0;
    // Polls at most 1000 times, 64 ms apart, until port 1 reports all 101 points. On every poll,
    // percent must equal 100 * done1 / 101; for example, 50 points gives about 49.5.
    for (int polls = 0; polls < 1000; ++polls) {
        controller.sweepStatus(done1, done2, percent);
        EXPECT_EQ(done2, 101);
        EXPECT_NEAR(percent, 100.0 * done1 / 101, 1e-9);
        if (done1 == 101)
            break;
        vnacal::sleepMs(64);
    }
    EXPECT_EQ(done1, 101);
    EXPECT_DOUBLE_EQ(percent, 100.0);
    // Finishing a sweep that has already completed leaves a zero status.
    controller.finishSweep();
    EXPECT_EQ(controller.lastStatus(), 0);

    // Port 1 only: the forward traces, nothing in the reverse ones.
    EXPECT_NE(sweep.traces[1][50], std::complex<double>());
    // Point 50 is the middle of the 101 points.
    EXPECT_NE(sweep.traces[4][50], std::complex<double>());
    EXPECT_EQ(sweep.traces[3][50], std::complex<double>());
    EXPECT_EQ(sweep.traces[6][50], std::complex<double>());

    // Zero points: the analyzer refuses them, and the controller reports nothing done.
    Stimulus none = smallStimulus();
    // With zero points, lastStatus goes negative, sweepStatus must then report 0 percent, and
    // getSweep must return a record of zero points.
    none.SweepPoints = 0;
    controller.configureTwoPort(none, true, true, true, true, false);
    EXPECT_LT(controller.lastStatus(), 0);
    controller.sweepStatus(done1, done2, percent);
    EXPECT_EQ(percent, 0.0);
    const SweepData empty = controller.getSweep();
    EXPECT_EQ(empty.points(), 0);
}

TEST_F(SweepControllerTest, OnePortSweepsAreSizedByTheControllerAndFillOnlyWhatTheyDeliver)
{
    SweepController controller;
    controller.attach(analyzer.handle());
    connect("thru");
    const Stimulus s = smallStimulus(21);
    // getSweep after a one-port configure must leave traces 0, 1, 4 and 5 all zero.
    controller.configureOnePort(s, 1);
    const SweepData twoPortBuffers = controller.getSweep();
    for (int t : {0, 1, 4, 5}) {
        for (const auto& v : twoPortBuffers.traces[t])
            EXPECT_EQ(v, std::complex<double>()) << "trace " << t;
    }

    // A record sized for another stimulus is resized first, never written past its end.
    SweepData record;
    // The record starts at 5 points against a 21-point stimulus. getOnePortSweep must resize it to
    // 21 so that index 20 exists and is filled in traces 0 to 7, while trace 8 stays zero.
    record.resize(5);
    controller.getOnePortSweep(record);
    EXPECT_EQ(controller.lastStatus(), 0);
    ASSERT_EQ(record.points(), 21);
    for (int t = 0; t < 8; ++t)
        EXPECT_NE(record.traces[t][20], std::complex<double>()) << "trace " << t;
    EXPECT_EQ(record.traces[8][20], std::complex<double>());
}

TEST_F(SweepControllerTest, BackgroundSweepsPolledLikeTheCalibrationDialogsCompleteAndAverage)
{
    SweepController controller;
    controller.attach(analyzer.handle());
    connect("thru:40");
    Stimulus s = smallStimulus(201);
    // At 100 Hz over 201 points, each sweep lasts long enough that polling sees it still under
    // way, which the check on polls below relies on.
    s.IFBW = 100.0;
    // Only this test sets the last flag to true.
    controller.configureTwoPort(s, true, true, true, true, true);

    // Four sweeps run in turn into one scratch record. Each is added into average, which is sized
    // to the stimulus beforehand, and copied into last.
    const int n = 4;
    SweepData average;
    average.resize(s.SweepPoints);
    SweepData scratch;
    scratch.resize(s.SweepPoints);
    SweepData last;
    int polls = 0;
    for (int k = 0; k < n; ++k) {
        controller.beginSweep(scratch);
        int done1 = 0;
        int done2 = 0;
        double percent = 0.0;
        // Polls until both ports report every point, then finishSweep collects the result and must
        // leave a zero status.
        for (;;) {
            controller.sweepStatus(done1, done2, percent);
            ++polls;
            if (done1 == s.SweepPoints && done2 == s.SweepPoints)
                break;
            vnacal::sleepMs(64);
        }
        controller.finishSweep();
        EXPECT_EQ(controller.lastStatus(), 0);
        average.accumulate(scratch);
        last = scratch;
    }
    // Scaling the sum by 1/4 gives the mean of the four sweeps.
    average.scale(1.0 / n);
    EXPECT_GT(polls, n); // the sweeps took their time
    // The mean of four thru sweeps is one thru sweep within the noise, traces 8-15 the last.
    for (int i = 0; i < s.SweepPoints; ++i) {
        // Trace 1 of the mean must lie within 1e-4 of the last sweep, relative to its magnitude.
        // Trace 8 must match it exactly.
        EXPECT_NEAR(std::abs(average.traces[1][i] - last.traces[1][i]), 0.0,
                    1e-4 * std::abs(last.traces[1][i]));
        EXPECT_EQ(average.traces[8][i], last.traces[8][i]);
    }
    // Point 200, the last of 201, carries the 2 GHz stop frequency in the real part of trace 8.
    EXPECT_DOUBLE_EQ(last.traces[8][200].real(), 2e9);
}

TEST_F(SweepControllerTest, EndingALongSweepFromAnotherThreadReturnsAtOnceAndStopsWriting)
{
    // At 10 Hz each point takes 100 ms, as the comment below says, so 10001 points would run for
    // about 1000 s. Every end call must therefore land mid-sweep.
    vtos::setTimeScale(1.0);
    Stimulus s = smallStimulus(10001);
    s.IFBW = 10.0;
    enum class End
    {
        Abort,
        Finish,
        Close
    };
    // Each way of ending is tried twice: once against a sweep started by beginSweep, and once
    // against a blocking ylmGetSweep on its own thread. Close shuts the analyzer, so it is
    // reopened after each such case and checked again at the top of each round.
    for (const End end : {End::Abort, End::Finish, End::Close}) {
        SCOPED_TRACE(int(end));
        if (!analyzer.isOpen()) {
            ASSERT_TRUE(analyzer.open());
        }
        for (const bool blocking : {false, true}) {
            SCOPED_TRACE(blocking);
            SweepController controller;
            controller.attach(analyzer.handle());
            controller.configureTwoPort(s, true, true, true, true, false);
            // The record lives on the heap so it can be freed right after the end call.
            auto sweep = std::make_unique<SweepData>();
            std::thread sweeper;
            std::atomic<bool> returned{false};
            if (blocking) {
                // Buffers of the library's own call, so that the test owns and frees them.
                sweep->resize(s.SweepPoints);
                // The thread hands the library 16 raw pointers into the record, each
                // complex<double> array viewed as interleaved doubles. It expects ylmGetSweep to
                // return ylmSweepAbortedErr once the sweep is ended.
                sweeper = std::thread([&] {
                    double* buffers[16] = {};
                    for (int t = 0; t < 16; ++t)
                        buffers[t] = reinterpret_cast<double*>(sweep->traces[t].data());
                    EXPECT_EQ(ylmGetSweep(analyzer.handle(), buffers), ylmSweepAbortedErr);
                    returned = true;
                });
            } else {
                controller.beginSweep(*sweep);
            }
            // Under way: the first point is done after 100 ms.
            for (int done1 = 0; done1 == 0;) {
                int done2 = 0;
                double percent = 0.0;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ylmGetSweepStatus(analyzer.handle(), &done1, &done2, &percent);
            }
            // The end call must return within one second, far short of the sweep's remaining
            // length.
            QElapsedTimer timer;
            timer.start();
            if (end == End::Abort)
                controller.abortSweep();
            else if (end == End::Finish)
                controller.finishSweep();
            else
                analyzer.close();
            EXPECT_LT(timer.elapsed(), 1000);
            if (end == End::Finish) {
                EXPECT_LT(controller.lastStatus(), 0); // ended before it completed
            }
            // Freed at once: a later write would show under the address sanitizer.
            if (!blocking)
                sweep.reset();
            // Joining the blocking thread must also fit within the same second. returned is true
            // only when that thread existed and ylmGetSweep came back.
            if (sweeper.joinable())
                sweeper.join();
            EXPECT_EQ(returned.load(), blocking);
            EXPECT_LT(timer.elapsed(), 1000);
            sweep.reset();
            if (end == End::Close) {
                ASSERT_TRUE(analyzer.open());
            }
        }
    }
}

TEST_F(SweepControllerTest, OneDrivingPortsWavesGiveTheAnalyzersSwitchAndGammaTerms)
{
    // Copies the simulator's model of this unit, so the expected values come from the same error
    // terms the simulation uses.
    const auto model = *SimBench::instance().vnaModel(unit);
    connect("thru:25");
    SweepController controller;
    controller.attach(analyzer.handle());
    Stimulus s = smallStimulus(51);
    s.IFBW = 100.0;
    // Waves a1, b1, b2, a2: with port 1 driving a2 / b2 is what port 2's receivers see of its
    // idle port, with port 2 driving a1 / b1 likewise.
    SweepData forward;
    // Port index 0 drives and is read into forward; index 1 drives and is read into reverse.
    controller.configureOnePort(s, 0);
    controller.getOnePortSweep(forward);
    SweepData reverse;
    controller.configureOnePort(s, 1);
    controller.getOnePortSweep(reverse);
    ASSERT_EQ(controller.lastStatus(), 0);

    const QVector<double> f = s.frequencies();
    for (int i = 0; i < f.size(); ++i) {
        SCOPED_TRACE(f[i]);
        for (int port = 0; port < 2; ++port) {
            // The idle port's physical match seen through its receivers' error box.
            const auto& r = model.receivers[vtsim::VnaModel::Main][port];
            const auto t = r.testTracking.at(f[i]);
            const auto ref = r.referenceTracking.at(f[i]);
            const auto d = r.directivity.at(f[i]) * ref / t;
            const auto c = -r.sourceMatch.at(f[i]);
            const auto g = model.portMatch[port].at(f[i]);
            const auto expected = ref * (g + c) / (t * (1.0 + d * g));
            // Port index 1 is idle in forward and is read as trace 3 over trace 2. Index 0 is idle
            // in reverse and is read as trace 0 over trace 1. Both follow the wave order a1, b1,
            // b2, a2.
            const SweepData& w = port == 1 ? forward : reverse;
            const auto gamma =
                port == 1 ? w.traces[3][i] / w.traces[2][i] : w.traces[0][i] / w.traces[1][i];
            EXPECT_LT(std::abs(gamma - expected), 1e-3 * std::abs(expected)) << "port " << port;
        }
        // Through a matched lossless thru T with port 1 driving: b2 = T a1, a2 = g2 b2 and
        // b1 = T a2, so a2 / a1 at the receivers is r2 (g2 + c2) T / (r1 (1 + c1 g2 T^2)).
        const auto T = std::polar(1.0, -2.0 * M_PI * f[i] * 25e-12);
        const auto& p1 = model.receivers[vtsim::VnaModel::Main][0];
        const auto& p2 = model.receivers[vtsim::VnaModel::Main][1];
        const auto g2 = model.portMatch[1].at(f[i]);
        const auto c1 = -p1.sourceMatch.at(f[i]);
        const auto c2 = -p2.sourceMatch.at(f[i]);
        const auto switchFwd = p2.referenceTracking.at(f[i]) * (g2 + c2) * T /
                               (p1.referenceTracking.at(f[i]) * (1.0 + c1 * g2 * T * T));
        // In the forward sweep, a2 over a1 is trace 3 over trace 0. It must match the predicted
        // switch term within 1e-3, relative to its magnitude.
        const auto sF = forward.traces[3][i] / forward.traces[0][i];
        EXPECT_LT(std::abs(sF - switchFwd), 1e-3 * std::abs(switchFwd));
    }
}

TEST_F(SweepControllerTest, AnOfflineAnalyzerLeavesANegativeStatus)
{
    SweepController controller;
    controller.attach(analyzer.handle());
    // With the offline fault set, configureTwoPort still returns true on an attached controller.
    // lastStatus goes negative and stays negative through getSweep and abortSweep, and the record
    // holds zeros.
    SimBench::instance().setFault("offline", unit);
    EXPECT_TRUE(controller.configureTwoPort(smallStimulus(), true, true, true, true, false));
    EXPECT_LT(controller.lastStatus(), 0);
    const SweepData sweep = controller.getSweep();
    EXPECT_LT(controller.lastStatus(), 0);
    controller.abortSweep();
    EXPECT_LT(controller.lastStatus(), 0);
    EXPECT_EQ(sweep.traces[1][0], std::complex<double>());
}

TEST_F(SweepControllerTest, TraceJitterMovesAThruFromSweepToSweep)
{
    connect("thru");
    SweepController controller;
    controller.attach(analyzer.handle());
    controller.configureTwoPort(smallStimulus(101), true, true, true, true, false);
    // Takes two sweeps back to back and returns the RMS, over all points, of their difference in
    // trace 1 magnitude in dB.
    auto rmsDifferenceDb = [&] {
        const SweepData first = controller.getSweep();
        const SweepData second = controller.getSweep();
        double sum = 0.0;
        for (int i = 0; i < first.points(); ++i) {
            const double d = 20.0 * std::log10(std::abs(first.traces[1][i])) -
                             20.0 * std::log10(std::abs(second.traces[1][i]));
            sum += d * d;
        }
        return std::sqrt(sum / first.points());
    };
    // Without jitter, two sweeps agree to better than 0.001 dB.
    EXPECT_LT(rmsDifferenceDb(), 0.001);
    // With 0.05 of jitter, the expected difference is about 0.0707, checked to within 0.02.
    SimBench::instance().setFault("traceJitter", unit, 0.05);
    // Two sweeps of independent jitter differ by sqrt(2) times it.
    EXPECT_NEAR(rmsDifferenceDb(), 0.05 * std::sqrt(2.0), 0.02);
}
