// The KR80D intercept tests run as the program runs them: the centres, the coupler box at 2 GHz
// and the bench cabled for the high range after it, the levelled tones and recorded intercepts,
// a weak unit, a cut cable and a unit that goes away failing their points, the generators' ±10 dB
// bound, and an abort at the box or in the settling wait.
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"
#include "Wait.h"

#include "instruments/dut/Trace.h"
#include "session/CalTest.h"
#include "suites/analyzers/CouplerPrompt.h"
#include "suites/analyzers/InterceptTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using vtsim::SimBench;

constexpr const char* kSwapSetup = "2sig-gens-kr80d_coupler#2";

class KrIntercept : public SuiteBenchTest
{
protected:
    static std::vector<double> levelsSet(const char* address)
    {
        std::vector<double> levels;
        for (const std::string& c : SimBench::instance().commands(address)) {
            if (c.rfind("POW:LEV ", 0) == 0)
                levels.push_back(std::stod(c.substr(8)));
        }
        return levels;
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct InterceptCase
{
    const char* className;
    int points;
    int boxBefore; // the point the box comes before (from 1)
    const char* text;
    double recorded; // the intercept as recorded, on the default bench
};

TEST_F(KrIntercept, PassOnTheDefaultBenchWithOneCouplerBox)
{
    for (const InterceptCase& c :
         {InterceptCase{"TestIP2_KR80D", 60, 50,
                        "Now switch to the high frequency directional coupler.", 45.0},
          InterceptCase{"TestIP3_KR80D", 89, 49,
                        "Now switch to the higher frequency directional coupler.", 15.0}}) {
        SimBench::instance().reset();
        SuiteRun run(DeviceName::KR80D);
        prompts.clear();
        CalTest* test = run.test(c.className);
        ASSERT_NE(dynamic_cast<InterceptTest*>(test), nullptr);
        int linesAtBox = -1;
        prompts.answerAfter([&] { linesAtBox = run.output(test).size(); });
        ASSERT_TRUE(run.run(test)) << c.className;
        EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
        ASSERT_EQ(test->testPoints.size(), c.points);
        EXPECT_EQ(linesAtBox, c.boxBefore - 1) << c.className;
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().text, QLatin1String(c.text));
        EXPECT_EQ(prompts.last().title, QString());
        EXPECT_EQ(prompts.last().buttons, QMessageBox::Ok);
        EXPECT_EQ(SimBench::instance().activeSetup(), kSwapSetup);
        for (const TestPoint& p : test->testPoints) {
            EXPECT_TRUE(p.uses_min);
            EXPECT_FALSE(p.uses_max);
            EXPECT_NEAR(p.actual_val, c.recorded, 1.0) << c.className << " " << p.frequency;
        }
        EXPECT_EQ(run.reportRows(test).size(), c.points);
    }
}

TEST(KrInterceptPlan, CentresAndTheIp2LimitBand)
{
    const std::vector<double> ip2 = InterceptTest::centres(CouplerPrompt::Order::Second);
    const std::vector<double> ip3 = InterceptTest::centres(CouplerPrompt::Order::Third);
    ASSERT_EQ(ip2.size(), 60u);
    ASSERT_EQ(ip3.size(), 89u);
    EXPECT_DOUBLE_EQ(ip2.front(), 11e6);
    EXPECT_DOUBLE_EQ(ip2[49], 2e9);
    EXPECT_DOUBLE_EQ(ip2.back(), 3e9);
    EXPECT_DOUBLE_EQ(ip3.front(), 15e6);
    EXPECT_DOUBLE_EQ(ip3[48], 2e9);
    EXPECT_DOUBLE_EQ(ip3.back(), 6e9);
    const struct
    {
        double centre;
        int index;
    } cases[] = {{11e6, 0}, {15e6, 1}, {60e6, 1}, {65e6, 0}, {400e6, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(InterceptTest::ip2LimitIndex(c.centre), c.index) << c.centre;
}

// The window read of the intercept runs (the KR80D's and the receivers'): the strongest bin within
// 50 kHz of the frequency, and no level at all from a trace it cannot place the window in, an
// empty one, or one without a level.
TEST(KrInterceptPlan, WindowLevelReadsOnlyAWindowWhollyInsideASoundTrace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        int bins;
        double binHz;
        double startHz;
        double floorDbm;
        double toneDbm; // in bin 10: 1.1 MHz on the 10 kHz bins from 1 MHz
        double atHz;
        bool read;
    } cases[] = {
        {"tone", 21, 10e3, 1e6, -90.0, -12.0, 1.1e6, true},
        {"window at the trace's start", 21, 10e3, 1e6, -90.0, -12.0, 1.05e6, true},
        {"window past the start", 21, 10e3, 1e6, -90.0, -12.0, 1.04e6, false},
        {"window past the stop", 21, 10e3, 1e6, -90.0, -12.0, 1.16e6, false},
        {"empty trace", 0, 10e3, 1e6, -90.0, -12.0, 1.1e6, false},
        {"no bin size", 21, 0.0, 1e6, -90.0, -12.0, 1.1e6, false},
        {"NaN bin size", 21, nan, 1e6, -90.0, -12.0, 1.1e6, false},
        {"infinite bin size", 21, inf, 1e6, -90.0, -12.0, 1.1e6, false},
        {"NaN start", 21, 10e3, nan, -90.0, -12.0, 1.1e6, false},
        {"NaN frequency", 21, 10e3, 1e6, -90.0, -12.0, nan, false},
        {"failed sweep", 21, 10e3, 1e6, -1000.0, -1000.0, 1.1e6, false},
        {"NaN bins", 21, 10e3, 1e6, nan, nan, 1.1e6, false},
    };
    for (const Case& c : cases) {
        Trace trace;
        trace.resize(c.bins);
        std::fill(trace.max.begin(), trace.max.end(), c.floorDbm);
        if (c.bins > 10)
            trace.max[10] = c.toneDbm;
        trace.setBinSize(c.binHz);
        trace.setStartFrequency(c.startHz);
        double level = 5.0;
        EXPECT_EQ(InterceptTest::windowLevel(trace, c.atHz, level), c.read) << c.what;
        if (c.read)
            EXPECT_DOUBLE_EQ(level, -12.0) << c.what;
    }
}

// Intercepts 13 dB lower fail every IP3 point.
TEST_F(KrIntercept, WeakUnitFailsEveryIp3Point)
{
    ASSERT_TRUE(SuiteRun::loadBuiltInBenchWith(
        QStringLiteral("KR"), QStringLiteral("KR80D"), [](QJsonObject& unit) {
            QJsonObject receiver = unit.value(QStringLiteral("receiver")).toObject();
            receiver.insert(QStringLiteral("iip3Dbm"), 2.0);
            unit.insert(QStringLiteral("receiver"), receiver);
        }));
    SuiteRun run(DeviceName::KR80D);
    CalTest* test = run.test("TestIP3_KR80D");
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), 89);
    EXPECT_EQ(SuiteRun::failedPoints(test), 89);
}

// Nothing of the second generator reaches the unit: every point fails, and its level is never
// raised more than 10 dB above the plan.
TEST_F(KrIntercept, CutSecondToneFailsEveryPointWithinTheBound)
{
    for (const auto& [className, points, highest] :
         {std::tuple<const char*, int, double>{"TestIP2_KR80D", 60, 12.0},
          {"TestIP3_KR80D", 89, 6.0}}) {
        SimBench::instance().reset();
        SuiteRun run(DeviceName::KR80D);
        SimBench::instance().setFault("disconnected", "sigGen2");
        CalTest* test = run.test(className);
        ASSERT_TRUE(run.run(test)) << className;
        ASSERT_EQ(test->testPoints.size(), points);
        EXPECT_EQ(SuiteRun::failedPoints(test), points) << className;
        const std::vector<double> levels = levelsSet("GPIB0::21::INSTR");
        ASSERT_FALSE(levels.empty());
        EXPECT_DOUBLE_EQ(*std::max_element(levels.begin(), levels.end()), highest) << className;
    }
}

// The unit goes away mid-run: the points after it fail, those before stand.
TEST_F(KrIntercept, UnitLostMidRunFailsTheLaterPoints)
{
    SuiteRun run(DeviceName::KR80D);
    vtsim::Fault gone;
    gone.name = "status";
    gone.function = "krFetchTrace";
    gone.target = "KR";
    gone.value = -15;
    gone.afterCalls = 31; // the station's probe, then ten points of three sweeps
    SimBench::instance().setFault(gone);
    CalTest* test = run.test("TestIP2_KR80D");
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(test->testPoints[i].pass, i < 10) << i;
}

TEST_F(KrIntercept, MissingListAndProductionLimits)
{
    const BareSession bare(DeviceName::KR80D);
    for (const char* className : {"TestIP2_KR80D", "TestIP3_KR80D"}) {
        EXPECT_EQ(bare.missing(className),
                  QStringLiteral("Missing DUT\nMissing Signal Generator\nMissing Second Signal "
                                 "Generator\nMissing Directional Coupler (Low)\nMissing "
                                 "Directional Coupler (High)\n"));
    }
    SuiteRun run(DeviceName::KR80D, true);
    EXPECT_EQ(run.test("TestIP2_KR80D")->limits, (QVector<double>{31.0, 21.0}));
    EXPECT_EQ(run.test("TestIP3_KR80D")->limits, (QVector<double>{6.0}));
}

// Abort while the coupler box is up: no box answered, the bench stays cabled for the low range,
// the previous points stay and the run is not reported finished.
TEST_F(KrIntercept, AbortAtTheCouplerBoxKeepsThePreviousPoints)
{
    SuiteRun run(DeviceName::KR80D);
    CalTest* test = run.test("TestIP2_KR80D");
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> before = test->testPoints;
    prompts.clear();

    // The worker is held where it asks for the box until Abort is pressed; the box itself then
    // comes after the abort.
    auto* intercept = static_cast<InterceptTest*>(test);
    QObject::disconnect(intercept, &AnalyzerTest::promptUserForEquipmentSwap, intercept,
                        &InterceptTest::PauseForDirectionalCoupler);
    std::atomic<bool> held{false};
    QObject::connect(
        intercept, &AnalyzerTest::promptUserForEquipmentSwap, intercept,
        [&held] {
            held = true;
            while (!vtos::cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        Qt::DirectConnection);
    QObject::connect(intercept, &AnalyzerTest::promptUserForEquipmentSwap, intercept,
                     &InterceptTest::PauseForDirectionalCoupler, Qt::BlockingQueuedConnection);
    SimBench::instance().useSetup("2sig-gens-kr80d_coupler");
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    ASSERT_TRUE(run.abortWhen(test, [&] { return held.load(); }));
    EXPECT_FALSE(finished);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_NE(SimBench::instance().activeSetup(), kSwapSetup);
    ASSERT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(test->testPoints.last().actual_val, before.last().actual_val);
}

// At full time scale an abort in IP2's 500 ms settling wait ends the run at once.
TEST_F(KrIntercept, AbortInTheSettlingWaitEndsWithinASecond)
{
    SuiteRun run(DeviceName::KR80D);
    CalTest* test = run.test("TestIP2_KR80D");
    double abortedWithinMs = 0.0;
    const int linesBefore = run.output(test).size();
    {
        const RealTimeFromLine realTime(test);
        EXPECT_TRUE(run.abortWhen(
            test, [&] { return run.output(test).size() > linesBefore; }, &abortedWithinMs));
    }
    EXPECT_LT(abortedWithinMs, timeBoundMs(1000));
    EXPECT_TRUE(test->testPoints.isEmpty());
}

} // namespace
