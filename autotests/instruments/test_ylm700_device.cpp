/*
 * Tests the YLM700 analyzer wrapper against the simulated bench singleton, which is reset before
 * and after each test so that faults and connections set in one test never reach the next. Each
 * test opens a device and then checks what the wrapper reports: identity, temperature, factory
 * calibration, generator levels and sweep traces. Where the bench records something, such as the
 * tones on its ports, the test checks that too. EquipmentOperator objects count the prompts the
 * wrapper raises, so a count of zero means an open that showed no dialog. The last test reaches
 * the same device through the equipment page's connect button and a Bench.
 */
#include "EquipmentOperator.h"
#include "SimBench.h"
#include "core/Preferences.h"
#include "equipment/EquipmentEntry.h"
#include "instruments/Bench.h"
#include "instruments/dut/YLM700Device.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using vtsim::SimBench;

namespace {

// Bench key of the simulated unit. Faults are aimed at it by this name, and its number matches the
// serial the tests expect after open.
constexpr const char* kUnit = "YLM700:70015";

class YLM700DeviceTest : public ::testing::Test
{
protected:
    // Resetting on both sides means a fault left by a failed assertion cannot leak into the next
    // test.
    void SetUp() override { SimBench::instance().reset(); }
    void TearDown() override { SimBench::instance().reset(); }
};

} // namespace

TEST_F(YLM700DeviceTest, OpenReadsTheIdentityAndCloseForgetsIt)
{
    EquipmentOperator prompts;
    YLM700Device analyzer;
    // Before open the handle is -1, the same value that close restores below.
    EXPECT_EQ(analyzer.handle(), -1);
    ASSERT_TRUE(analyzer.open());
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(analyzer.isConnected());
    EXPECT_GE(analyzer.handle(), 0);
    EXPECT_EQ(analyzer.serialNumber(), 70015);
    EXPECT_EQ(analyzer.firmwareString(), QStringLiteral("10402")); // "1.4.2" on the bench
    EXPECT_EQ(analyzer.deviceType(), 0);
    EXPECT_DOUBLE_EQ(analyzer.temperature(), 40.0);
    // The fault changes the next reading, so temperature() asks the unit on every call and does
    // not return a value read at open.
    SimBench::instance().setFault("temperature", kUnit, 31.5);
    EXPECT_DOUBLE_EQ(analyzer.temperature(), 31.5);

    // After close, each identity getter falls back to a sentinel: -1 for handle and serial, the
    // text "-1" for firmware, and NaN for temperature. Reading factory calibration then fails.
    analyzer.close();
    EXPECT_FALSE(analyzer.isOpen());
    EXPECT_EQ(analyzer.handle(), -1);
    EXPECT_EQ(analyzer.serialNumber(), -1);
    EXPECT_EQ(analyzer.firmwareString(), QStringLiteral("-1"));
    EXPECT_TRUE(std::isnan(analyzer.temperature()));
    std::vector<unsigned char> buffer(16, 0);
    EXPECT_FALSE(analyzer.readFactoryCal(buffer));
}

TEST_F(YLM700DeviceTest, ARefusingUnitIsReportedAndAMissingFactoryCalibrationWarned)
{
    {
        // The inner block destroys the first prompt collector and device before the bench reset,
        // so the second scenario counts only its own prompts.
        EquipmentOperator prompts;
        SimBench::instance().setFault("refuse", kUnit);
        YLM700Device analyzer;
        EXPECT_FALSE(analyzer.open());
        // A refusal gives exactly one error prompt, with the open code on the first line and the
        // reason on the second.
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, QStringLiteral("YLM700 Device Error"));
        EXPECT_EQ(prompts.last().text,
                  QStringLiteral("YLM700 Device Open Error -6\nDevice refused the connection"));
        EXPECT_FALSE(analyzer.isOpen());
    }
    SimBench::instance().reset();
    EquipmentOperator prompts;
    // Missing factory calibration only warns: open still succeeds, but the calibration read below
    // still fails.
    SimBench::instance().setFault("factoryCalMissing", kUnit);
    YLM700Device analyzer;
    EXPECT_TRUE(analyzer.open());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("YLM700 Device Warning"));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Device does not contain factory calibration data."));
    EXPECT_TRUE(analyzer.isOpen());
    // 4 × 1024 × 1024 = 4,194,304 bytes.
    std::vector<unsigned char> buffer(4u * 1024u * 1024u, 0);
    EXPECT_FALSE(analyzer.readFactoryCal(buffer));
}

TEST_F(YLM700DeviceTest, ComplexToDbSizesItsOutput)
{
    const QVector<std::complex<double>> in = {{0.0, 0.0}, {1.0, 0.0}, {3.0, 4.0}, {0.0, 0.1}};
    QVector<double> out;
    // out starts empty and comes back with one value per input. Zero magnitude maps to -200 rather
    // than minus infinity. |3+4i| = 5 gives 20·log10(5) ≈ 13.979, and |0.1i| gives -20.
    complexToDb(in, out);
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0], -200.0);
    EXPECT_DOUBLE_EQ(out[1], 0.0);
    EXPECT_NEAR(out[2], 13.979, 1e-3);
    EXPECT_NEAR(out[3], -20.0, 1e-12);
}

TEST_F(YLM700DeviceTest, TheGeneratorPutsTheEstimatedToneOnTheBench)
{
    YLM700Device analyzer;
    ASSERT_TRUE(analyzer.open());
    const double estimate = analyzer.estimatePowerFromAtten(1, 1e9, 10);
    // Port 1 at 1 GHz with attenuation 10 is expected to estimate 5 - 10 - 0.1 = -5.1 dBm.
    EXPECT_NEAR(estimate, 5.0 - 10.0 - 0.1, 1e-5);
    EXPECT_EQ(analyzer.setGenerator(1, 1e9, 10), 0);
    // Returns the level of the 1 GHz tone on a bench port, or -1000 when no such tone is there.
    auto levelAt = [](const std::string& port) {
        for (const vtsim::Tone& t : SimBench::instance().tonesAt(port)) {
            if (t.frequencyHz == 1e9)
                return t.levelDbm;
        }
        return -1000.0;
    };
    EXPECT_NEAR(levelAt("ylm.port1"), estimate, 0.1);
    EXPECT_EQ(levelAt("ylm.port2"), -1000.0);

    // Port 2, and a source that is off by a gain error: the estimate stays the table's.
    SimBench::instance().setFault("gainError", kUnit, 1.5);
    EXPECT_EQ(analyzer.setGenerator(2, 1e9, 10), 0);
    EXPECT_NEAR(levelAt("ylm.port2"), estimate + 1.5, 0.1);
    EXPECT_NEAR(analyzer.estimatePowerFromAtten(2, 1e9, 10), estimate, 1e-5);
    // There is no port 3, so the call returns a negative code.
    EXPECT_LT(analyzer.setGenerator(3, 1e9, 10), 0);
}

TEST_F(YLM700DeviceTest, ASweepFillsTheReceiverTracesPreparedForTheUnitsPoints)
{
    YLM700Device analyzer;
    ASSERT_TRUE(analyzer.open());
    // The unit's VNA connection is set to "thru" before sweeping; the checks below expect non-zero
    // samples at the last point.
    ASSERT_TRUE(SimBench::instance().setVnaConnection(kUnit, "thru"));
    EXPECT_EQ(analyzer.setSweepPoints(51), 0);
    EXPECT_EQ(analyzer.setSweepStartStop(1e9, 3e9), 0);
    EXPECT_EQ(analyzer.setSweepIfBandwidth(1000.0), 0);
    EXPECT_EQ(analyzer.setSweepPorts(true, true), 0);
    EXPECT_EQ(analyzer.setSweepAtten(0), 0);
    // Not prepared: the sweep prepares first, so the traces take the unit's points.
    EXPECT_EQ(analyzer.getSweep(), 0);
    for (const auto& trace : analyzer.receiverTraces())
        ASSERT_EQ(trace.size(), 51);
    // With 51 points the last index is 50; receivers 1 and 7 must both hold a sample there.
    EXPECT_NE(analyzer.receiverTraces()[1][50], std::complex<double>());
    EXPECT_NE(analyzer.receiverTraces()[7][50], std::complex<double>());
    EXPECT_EQ(analyzer.abortSweep(), 0);
    // Zero sweep points is rejected with a negative code.
    EXPECT_LT(analyzer.setSweepPoints(0), 0);
    // Malformed connection strings are refused and leave the earlier "thru" in place.
    EXPECT_FALSE(SimBench::instance().setVnaConnection(kUnit, "thru:x"));
    EXPECT_FALSE(SimBench::instance().setVnaConnection(kUnit, "open,bogus"));
    EXPECT_EQ(SimBench::instance().vnaConnection(kUnit), "thru");
}

TEST_F(YLM700DeviceTest, TheEquipmentPageOfAYlm700SessionShowsItConnected)
{
    EquipmentOperator prompts;
    Preferences prefs;
    Bench bench;
    EquipmentEntry page(&bench, DeviceName::YLM700, &prefs);
    // The button is found by its object name. Clicking it opens the bench's ylm700Device, which
    // the page then reports as connected.
    page.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    EXPECT_EQ(page.dutStatusText(), QStringLiteral("Connected"));
    EXPECT_TRUE(bench.ylm700Device.isOpen());
    EXPECT_EQ(bench.ylm700Device.serialNumber(), 70015);
}
