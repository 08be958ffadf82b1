// The YLM700's source power and trace noise run as the program runs them on the simulated
// bench: the USB power sensor on each port, and a thru from port 1 to port 2.
#include "YlmCalibrationBench.h"

#include "SimBench.h"

#include "session/ModelSession.h"

#include <cmath>
#include <memory>

namespace {

using namespace ylmcal;
using vtsim::SimBench;

constexpr const char* kSourcePower = "TestSourcePower_YLM700";
constexpr const char* kTraceNoise = "TestTraceNoise_YLM700";
// The sensor's VISA resource string; the silent-sensor test silences it under this name.
constexpr const char* kSensor = "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR";

// The unit's own estimate at a frequency and attenuation.
double estimateDbm(double hz, int attenuation)
{
    // For example, 3 GHz at 10 dB gives 5 - 10 - 0.3 = -5.3 dBm, the value the frame's generator
    // test expects.
    return 5.0 - attenuation - 0.1 * hz / 1e9;
}

TEST_F(YlmCalibrationRuns, SourcePowerAndTraceNoiseMissTheirEquipmentWhenNothingIsEntered)
{
    Preferences prefs;
    const std::unique_ptr<ModelSession> bare = ModelSession::build(DeviceName::YLM700, &prefs);
    // Both instances of the source power class, one per port, miss the sensor; trace noise misses
    // only the DUT.
    for (int nth : {0, 1}) {
        CalTest* test = SuiteRun::find(*bare, kSourcePower, nth);
        EXPECT_FALSE(test->checkEquipment(false));
        EXPECT_EQ(test->missingText, QStringLiteral("Missing DUT\nMissing USB Power Sensor\n"));
    }
    CalTest* noise = SuiteRun::find(*bare, kTraceNoise);
    EXPECT_FALSE(noise->checkEquipment(false));
    EXPECT_EQ(noise->missingText, QStringLiteral("Missing DUT\n"));
}

TEST_F(YlmCalibrationRuns, SourcePowerOfAGoodUnitReadsItsEstimateOnBothPorts)
{
    for (int port : {1, 2}) {
        SCOPED_TRACE(port);
        SuiteRun run(DeviceName::YLM700);
        CalTest* test = run.test(kSourcePower, port - 1);
        ASSERT_TRUE(run.run(test));
        EXPECT_TRUE(test->passed);
        // 1204 = 301 frequencies × 4 attenuations (0, 10, 20, 30 dB), stored frequency by
        // frequency with 4 points each.
        ASSERT_EQ(test->testPoints.size(), 1204);
        const QByteArray file = run.resultsFile();
        // Port 1's block starts at byte 3704 and port 2's 28896 bytes later. Inside a block each
        // attenuation takes 7224 = 301 × 24 bytes and each frequency 24 bytes: the frequency at +0
        // and the reading at +16.
        const int block = 3704 + 28896 * (port - 1);
        for (int i = 0; i < 301; ++i) {
            // 301 steps of 133.2 MHz from 40 MHz; i = 300 gives 40 GHz.
            const double f = 40e6 + i * 133.2e6;
            for (int k = 0; k < 4; ++k) {
                const TestPoint& p = test->testPoints[4 * i + k];
                const double nominal = estimateDbm(f, 10 * k);
                // The limit is ±1.5 dB below 8 GHz and ±2.0 dB from 8 GHz on, as the report's
                // heading states.
                const double t = f < 8e9 ? 1.5 : 2.0;
                EXPECT_DOUBLE_EQ(p.frequency, f);
                EXPECT_NEAR(p.min_val, nominal - t, 1e-4);
                EXPECT_NEAR(p.max_val, nominal + t, 1e-4);
                EXPECT_NEAR(p.actual_val, nominal, 0.1) << f << " " << k;
                const int at = block + 7224 * k + 24 * i;
                EXPECT_EQ(doubleAt(file, at), f);
                EXPECT_EQ(doubleAt(file, at + 16), p.actual_val);
            }
        }
        const QVector<QStringList> rows = run.reportRows(test);
        EXPECT_EQ(rows.size(), 301);
        EXPECT_EQ(run.starredCells(test).count, 0);
        EXPECT_EQ(run.reportText(test).split(QLatin1Char('\n')).at(1),
                  QStringLiteral("Test Limit +/- 1.50 dB (< 8 GHz) / 2.00 dB (> 8 GHz)"));
        if (port == 2) {
            // The record's last source-power entry: port 2, 40 GHz at 30 dB.
            EXPECT_EQ(doubleAt(file, 61472), 40e9);
            EXPECT_NEAR(doubleAt(file, 61480), -29.0, 1e-4);
            EXPECT_NEAR(doubleAt(file, 61488), -29.0, 0.1);
        }
        EXPECT_EQ(run.output(test).size(), 1204);
        EXPECT_TRUE(
            run.output(test).at(0).startsWith(QStringLiteral("Freq 40.00 MHz, Atten 0, Val ")));
    }
}

TEST_F(YlmCalibrationRuns, AGainErrorFailsTheFrequenciesInItsBandAtEveryAttenuation)
{
    // The band holds i = 61 to 67, which is 8165.20 to 8964.40 MHz. That makes 7 rows × 4
    // attenuations = 28 failed and starred cells, each about 3 dB high.
    SimBench::instance().setFault(bandFault("gainError", 3.0, 8.05e9, 9.05e9));
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kSourcePower);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(SuiteRun::failedPoints(test), 28);
    const QVector<QStringList> rows = run.reportRows(test);
    int starredRows = 0;
    for (const QStringList& row : rows) {
        const double mhz = row.at(0).toDouble();
        const bool inBand = mhz >= 8050.0 && mhz <= 9050.0;
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(row.at(k).endsWith(QLatin1Char('*')), inBand) << row.join(' ').toStdString();
        starredRows += inBand ? 1 : 0;
    }
    EXPECT_EQ(starredRows, 7);
    EXPECT_EQ(run.starredCells(test).count, 28);
    EXPECT_EQ(run.starredCells(test).lastRow, QStringLiteral("8964.40"));
    EXPECT_EQ(rows.at(61).at(0), QStringLiteral("8165.20"));
    EXPECT_TRUE(rows.at(61).at(1).startsWith(QStringLiteral("+3.")));
}

TEST_F(YlmCalibrationRuns, ASilentSensorFailsEveryPointAndTheRunGoesOn)
{
    SuiteRun run(DeviceName::YLM700);
    // Set after the run is built, so the sensor is found when the bench is set up and only goes
    // silent for the measurement.
    SimBench::instance().setFault("silent", kSensor);
    CalTest* test = run.test(kSourcePower);
    // The run gets a bound of 300000 because each read of the silent sensor waits out its timeout;
    // every point then records 1000.0 and fails.
    ASSERT_TRUE(run.run(test, 300000));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1204);
    EXPECT_EQ(SuiteRun::failedPoints(test), 1204);
    EXPECT_EQ(test->testPoints.first().actual_val, 1000.0);
}

TEST_F(YlmCalibrationRuns, SourcePowerWithoutTheUnitsEstimateFailsEveryPoint)
{
    SuiteRun run(DeviceName::YLM700);
    // A -5 status from the estimate call leaves no nominal to judge against, so all 1204 points
    // fail and are starred.
    SimBench::instance().setFault("status:ylmEstimatePowerFromAtten", kUnit, -5);
    CalTest* test = run.test(kSourcePower);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1204);
    EXPECT_EQ(SuiteRun::failedPoints(test), 1204);
    EXPECT_EQ(run.starredCells(test).count, 1204);
}

TEST_F(YlmCalibrationRuns, TraceNoiseOfAThruPasses)
{
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kTraceNoise);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    const TestPoint& p = test->testPoints[0];
    EXPECT_GE(p.actual_val, 0.0);
    EXPECT_LT(p.actual_val, 0.001);
    // The limit is 0.010 dB RMS. The reading sits at byte 61496, just past port 2's last
    // source-power entry at 61472 + 24.
    EXPECT_EQ(p.max_val, 0.01);
    EXPECT_EQ(doubleAt(run.resultsFile(), 61496), p.actual_val);
    EXPECT_EQ(run.output(test),
              QStringList{QString::asprintf("RMS %.4f dB, Limit 0.010 dB, Pass", p.actual_val)});
    EXPECT_EQ(run.reportRows(test).at(0),
              (QStringList{QString::asprintf("%.4f", p.actual_val), QStringLiteral("0.010"),
                           QStringLiteral("Pass")}));
}

struct NoisyCase
{
    const char* what;
    const char* fault; // on the unit; null: loads in place of the thru
    double value;
};

class YlmTraceNoiseFails : public YlmCalibrationCases<NoisyCase>
{
};

TEST_P(YlmTraceNoiseFails, AJitteryTraceLoadsOrAFailedSweepFail)
{
    const NoisyCase& c = GetParam();
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kTraceNoise);
    // Without a fault, the terminated picture cables loads in place of the thru (load,load in the
    // frame's cabling table).
    if (c.fault == nullptr)
        ASSERT_TRUE(test->page->setSetupImage(QStringLiteral(":/terminated-ylm700.png")));
    else
        SimBench::instance().setFault(c.fault, kUnit, c.value);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_TRUE(run.output(test).at(0).endsWith(QStringLiteral(", Fail")))
        << run.output(test).at(0).toStdString();
}

// Jitter of 0.1 on the trace, loads in place of the thru, or a -5 status from ylmGetSweep must
// each end in one point whose output ends in ", Fail".
INSTANTIATE_TEST_SUITE_P(Faults, YlmTraceNoiseFails,
                         ::testing::Values(NoisyCase{"jitter", "traceJitter", 0.1},
                                           NoisyCase{"loads_for_the_thru", nullptr, 0.0},
                                           NoisyCase{"failed_sweep", "status:ylmGetSweep", -5.0}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
