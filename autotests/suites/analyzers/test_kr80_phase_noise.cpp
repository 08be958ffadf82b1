// The KR80 phase-noise test run as the program runs it: the level search, the averaging passes,
// the values against the unit's and the source's profiles, the faults that fail it, the noise
// bins of short traces, production limits and an abort late in the passes.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/KrPhaseNoiseTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vtsim::SimBench;

class KrPhaseNoise : public SuiteBenchTest
{
protected:
    static QStringList sourceLevels()
    {
        QStringList levels;
        for (const std::string& command : SimBench::instance().commands("GPIB0::20::INSTR")) {
            if (command.rfind("POW:LEV ", 0) == 0)
                levels.append(
                    QString::fromStdString(command).mid(8).section(QLatin1Char(' '), 0, 0));
        }
        return levels;
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct KrNoiseCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* unitId;
    const char* startLevel;
};

class KrPhaseNoiseRuns : public KrPhaseNoise, public ::testing::WithParamInterface<KrNoiseCase>
{
};

// L(f) of the unit at 1 GHz plus the source's, in power.
double expectedDbcHz(const char* unitId, double offsetHz)
{
    const vtsim::ReceiverModel unit = SimBench::instance().receiver(unitId);
    const double lo =
        unit.phaseNoiseDbcHz.at(offsetHz) + 20.0 * std::log10(1.003e9 / unit.phaseNoiseAtHz);
    const std::optional<vtsim::Source> source = SimBench::instance().source("GPIB0::20::INSTR");
    const double generator = source ? source->phaseNoiseDbcHz.at(offsetHz) : -200.0;
    return 10.0 * std::log10(std::pow(10.0, lo / 10.0) + std::pow(10.0, generator / 10.0));
}

TEST_P(KrPhaseNoiseRuns, PassOnTheDefaultBench)
{
    const KrNoiseCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Phase Noise"));
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(sourceLevels(), QStringList{QLatin1String(c.startLevel)});
    const QStringList averages = run.output(test).filter(QStringLiteral("Avg: "));
    ASSERT_EQ(averages.size(), 40);
    EXPECT_TRUE(averages.first().startsWith(QStringLiteral("Avg: 1 of 40, ")));
    EXPECT_TRUE(averages.last().startsWith(QStringLiteral("Avg: 40 of 40, ")));
    EXPECT_TRUE(averages.last().endsWith(QStringLiteral(" dBc/Hz")));

    ASSERT_EQ(test->testPoints.size(), 5);
    const double offsets[] = {100.0, 1e3, 10e3, 100e3, 1e6};
    for (int i = 0; i < 5; ++i) {
        const TestPoint& p = test->testPoints[i];
        EXPECT_DOUBLE_EQ(p.frequency, offsets[i]);
        EXPECT_DOUBLE_EQ(p.max_val, test->limits[4 - i]);
        EXPECT_TRUE(p.uses_max);
        EXPECT_FALSE(p.uses_min);
        if (c.kind != DeviceName::KR80D) {
            EXPECT_NEAR(p.actual_val, expectedDbcHz(c.unitId, offsets[i]), 2.0) << offsets[i];
        }
    }
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.first().first(), QStringLiteral("100.00 Hz"));
    EXPECT_EQ(rows.last().first(), QStringLiteral("1.00 MHz"));
}

INSTANTIATE_TEST_SUITE_P(Classes, KrPhaseNoiseRuns,
                         ::testing::Values(KrNoiseCase{"KR80A", DeviceName::KR80A,
                                                       "TestPhaseNoise_KR80A", "KR:80110", "-6.0"},
                                           KrNoiseCase{"KR80C", DeviceName::KR80C,
                                                       "TestPhaseNoise_KR80C", "KR:80231", "-3.0"},
                                           KrNoiseCase{"KR80D", DeviceName::KR80D,
                                                       "TestPhaseNoise_KR80D", "KR:80352", "-3.0"}),
                         caseName<KrNoiseCase>);

// A unit that overloads on every attempt gets the model's number of attempts, 1.5 dB apart,
// and is measured at the last.
TEST_F(KrPhaseNoise, OverloadOnEveryAttemptEndsAtMinus12)
{
    const struct
    {
        DeviceName kind;
        const char* className;
        QStringList levels;
    } cases[] = {
        {DeviceName::KR80A, "TestPhaseNoise_KR80A", {"-6.0", "-7.5", "-9.0", "-10.5", "-12.0"}},
        {DeviceName::KR80C,
         "TestPhaseNoise_KR80C",
         {"-3.0", "-4.5", "-6.0", "-7.5", "-9.0", "-10.5", "-12.0"}},
    };
    for (const auto& c : cases) {
        SimBench::instance().reset();
        SuiteRun run(c.kind);
        vtsim::Fault overflow;
        overflow.name = "status";
        overflow.function = "krFetchTrace";
        overflow.target = "KR";
        overflow.value = 2;
        SimBench::instance().setFault(overflow);
        SimBench::instance().clearCommands();
        CalTest* test = run.test(c.className);
        ASSERT_TRUE(run.run(test));
        EXPECT_EQ(sourceLevels(), c.levels) << c.className;
        EXPECT_EQ(test->testPoints.size(), 5);
    }
}

TEST_F(KrPhaseNoise, NoisyUnitFailsEveryOffset)
{
    SuiteRun run(DeviceName::KR80C);
    SimBench::instance().setFault("phaseNoise", "KR", 25.0);
    CalTest* test = run.test("TestPhaseNoise_KR80C");
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), 5);
    for (const TestPoint& p : test->testPoints)
        EXPECT_FALSE(p.pass) << p.frequency;
    EXPECT_FALSE(test->passed);
}

// The noise of one trace: a window of 32 bins about the middle holds the carrier; noise bins a
// quarter of the trace away. Traces too short for either read no value.
TEST(KrPhaseNoiseBins, NoiseBesideTheCarrier)
{
    std::vector<double> trace(164, -100.0);
    trace[82] = -10.0;
    EXPECT_DOUBLE_EQ(KrPhaseNoiseTest::noiseDbcHz(trace, 10.0), -100.0 - 10.0 + 10.0);
    // The lowest index wins a tie.
    trace[81] = -10.0;
    trace[81 - 41] = -90.0;
    EXPECT_DOUBLE_EQ(KrPhaseNoiseTest::noiseDbcHz(trace, 10.0), -99.0 - 10.0 + 10.0);
    EXPECT_TRUE(std::isnan(KrPhaseNoiseTest::noiseDbcHz({}, 10.0)));
    EXPECT_TRUE(std::isnan(KrPhaseNoiseTest::noiseDbcHz(std::vector<double>(31, -50.0), 10.0)));
    // 32 bins: the carrier window fills the trace, the noise bins a quarter away still fit.
    std::vector<double> shortest(32, -100.0);
    shortest[16] = 0.0;
    EXPECT_FALSE(std::isnan(KrPhaseNoiseTest::noiseDbcHz(shortest, 1.0)));
    // The carrier at the window's edge puts the noise bins outside the trace.
    std::vector<double> edge(32, -100.0);
    edge[31] = 0.0;
    EXPECT_TRUE(std::isnan(KrPhaseNoiseTest::noiseDbcHz(edge, 1.0)));
}

TEST_F(KrPhaseNoise, ProductionLimitsOneDbLowerOnCAndD)
{
    for (const auto& [kind, className, first] :
         {std::tuple<DeviceName, const char*, double>{DeviceName::KR80A, "TestPhaseNoise_KR80A",
                                                      -118.0},
          {DeviceName::KR80C, "TestPhaseNoise_KR80C", -119.0},
          {DeviceName::KR80D, "TestPhaseNoise_KR80D", -119.0}}) {
        SuiteRun run(kind, true);
        CalTest* test = run.test(className);
        ASSERT_EQ(test->limits.size(), 5);
        EXPECT_DOUBLE_EQ(test->limits.first(), first) << className;
    }
}

// Abort in pass 25: the four higher offsets were complete, but the run keeps nothing.
TEST_F(KrPhaseNoise, AbortInPass25KeepsThePreviousPoints)
{
    SuiteRun run(DeviceName::KR80A);
    CalTest* test = run.test("TestPhaseNoise_KR80A");
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> before = test->testPoints;
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    const QString line24 = QStringLiteral("Avg: 24 of 40");
    ASSERT_TRUE(run.abortWhen(test, [&] { return run.output(test).filter(line24).size() == 1; }));
    EXPECT_FALSE(finished);
    ASSERT_EQ(test->testPoints.size(), 5);
    EXPECT_EQ(test->testPoints.first().actual_val, before.first().actual_val);
}

} // namespace
