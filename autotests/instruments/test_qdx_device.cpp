// The QDX wrapper over its library stand-in on the simulated bench: connection by address,
// probe, sweeps on a channel, the four channel buffers of a capture, the phase-noise spectrum,
// the built-in generator as other instruments see it, and GPS.
#include "AnalyzerBench.h"

#include "instruments/dut/MZDevice.h"
#include "instruments/dut/QDXDevice.h"
#include "instruments/lab/CUSBPowerSensor.h"

#include "qdx_api.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

using vtsim::SimBench;

namespace {

// Fixture that adds one QDX wrapper to the AnalyzerBench bench. The wrapper starts closed, so each
// test opens it itself, and several tests open it again after a failure has closed it.
class QdxDevice : public AnalyzerBench
{
protected:
    // Sweeps one channel around centre with the same fixed settings every sweep test here uses. It
    // returns sweepPeak's pair, which the tests read as level first and frequency second.
    // abortAfter is passed through and decides whether one qdxAbort follows the sweep.
    std::pair<double, double> peak(int channel, double centre, bool abortAfter = true)
    {
        return qdx.sweepPeak(channel, centre, 1e6, 10e3, 10e3, 0.0, abortAfter, 0, 1, 2, 0);
    }
    // True when every sample is exactly zero, and also for an empty buffer, since all_of holds on
    // an empty range. The capture test uses it to tell the captured channel from the three
    // untouched ones.
    static bool allZero(const IqStorage& buffer)
    {
        return std::all_of(buffer.begin(), buffer.end(),
                           [](std::complex<float> s) { return s == std::complex<float>(); });
    }

    QDXDevice qdx;
};

TEST_F(QdxDevice, ConnectsOnlyWithStatusZero)
{
    ASSERT_TRUE(qdx.open());
    EXPECT_TRUE(qdx.isOpen());
    EXPECT_EQ(qdx.serialNumber(), 78001);
    EXPECT_EQ(qdx.firmwareString(), QStringLiteral("2.0.4"));
    EXPECT_EQ(qdx.deviceType(), 0);
    EXPECT_EQ(prompts.count(), 0);
    qdx.close();
    // After close the identity reads back as serial 0 and "0.0.0", not the values of the last
    // open.
    EXPECT_EQ(qdx.serialNumber(), 0);
    EXPECT_EQ(qdx.firmwareString(), QStringLiteral("0.0.0"));
    EXPECT_EQ(qdxSimOpenHandleCount(), 0);

    // Three ways to fail: a nonzero connect status, a missing unit, and a unit at another address.
    const std::function<void()> faults[] = {
        [] { statusFault("qdxConnectDevice", "QDX", 1); },
        [] { SimBench::instance().setFault("missing", "QDX"); },
        // A unit at another address is not the one the wrapper connects to.
        [] { editUnit("QDX", [](nlohmann::json& u) { u["address"] = "192.168.2.11"; }); },
    };
    for (const auto& fault : faults) {
        // The bench is reloaded before each fault, so the earlier fault is gone and only one acts
        // at a time.
        useBench();
        fault();
        prompts.clear();
        EXPECT_FALSE(qdx.open());
        EXPECT_FALSE(qdx.isOpen());
        // Each failed open shows exactly one prompt and leaves no library handle open.
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, QStringLiteral("QDX Device Open Error"));
        EXPECT_EQ(prompts.last().text, QStringLiteral("Device failed to open"));
        EXPECT_EQ(qdxSimOpenHandleCount(), 0);
    }
}

TEST_F(QdxDevice, ProbeAsksTheDiagnosticsAndClosesOnAFailure)
{
    EXPECT_FALSE(qdx.isConnected());
    EXPECT_FALSE(qdx.isOpen());
    ASSERT_TRUE(qdx.open());
    EXPECT_TRUE(qdx.isConnected());
    // The next diagnostics call returns -11. isConnected asks the diagnostics, so this failure
    // closes the device and clears its serial.
    failNext("qdxGetDeviceDiagnostics", "QDX", -11);
    EXPECT_FALSE(qdx.isConnected());
    EXPECT_FALSE(qdx.isOpen());
    EXPECT_EQ(qdx.serialNumber(), 0);
    EXPECT_EQ(qdxSimOpenHandleCount(), 0);
}

TEST_F(QdxDevice, SweepsReadTheToneOnEveryChannelAndAbortAsAsked)
{
    ASSERT_TRUE(qdx.open());
    generatorTone(1e9, -10.0);
    const double expected = -10.0 - pathLoss(1e9);
    for (int channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE(channel);
        for (bool abortAfter : {false, true}) {
            // Clearing the log before each sweep makes the abort count below cover this sweep
            // alone.
            SimBench::instance().clearCommands();
            const auto [level, frequency] = peak(channel, 1e9, abortAfter);
            EXPECT_NEAR(level, expected, 0.6);
            // The tolerance is one bin of the trace just read, so the peak may land in a
            // neighbouring bin.
            EXPECT_NEAR(frequency, 1e9, qdx.lastTrace().binSize());
            const auto calls = SimBench::instance().commands("QDX:78001");
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "qdxAbort"), abortAfter ? 1 : 0);
        }
    }
    SimBench::instance().clearCommands();
    // sweepTrace returns a pointer into lastTrace().max, not a copy, and afterwards exactly one
    // abort is logged.
    const double* trace = qdx.sweepTrace(3, 1e9, 1e6, 10e3, 10e3, 0.0, 0, 1, 2, 0);
    EXPECT_EQ(trace, qdx.lastTrace().max.data());
    EXPECT_EQ(SimBench::instance().commands("QDX:78001"), std::vector<std::string>{"qdxAbort"});
}

TEST_F(QdxDevice, StartedSweepIsFetchedLater)
{
    ASSERT_TRUE(qdx.open());
    generatorTone(1.5e9, -20.0);
    // startSweep only sets up and reads nothing; fetchSweep later reads the trace and returns the
    // same pointer into lastTrace().max.
    qdx.startSweep(1, 1.5e9, 2e6, 10e3, 10e3, 0.0);
    EXPECT_EQ(qdx.lastTrace().size(), 0); // nothing read yet
    const double* trace = qdx.fetchSweep();
    ASSERT_GT(qdx.lastTrace().size(), 0);
    EXPECT_EQ(trace, qdx.lastTrace().max.data());
    EXPECT_NEAR(qdx.lastTrace().peak().level, -20.0 - pathLoss(1.5e9), 0.6);
    EXPECT_NEAR(qdx.lastTrace().peak().frequency, 1.5e9, qdx.lastTrace().binSize());
}

TEST_F(QdxDevice, NegativeStatusClosesAndLeavesNoMeasurement)
{
    ASSERT_TRUE(qdx.open());
    generatorTone(1e9, -10.0);
    failNext("qdxGetSweep", "QDX", -11);
    // A negative status from the sweep read gives the -1000.0 level, empties the trace and closes
    // the device.
    EXPECT_EQ(peak(0, 1e9).first, -1000.0);
    EXPECT_EQ(qdx.lastTrace().size(), 0);
    EXPECT_FALSE(qdx.isOpen());
    EXPECT_EQ(qdxSimOpenHandleCount(), 0);

    ASSERT_TRUE(qdx.open());
    failNext("qdxSetSweepAtten", "QDX", 1);
    qdx.setAttenuation(2); // a warning: ignored
    EXPECT_TRUE(qdx.isOpen());
    // A positive status (1) is a warning and leaves the device open; a negative one (-5) closes
    // it.
    failNext("qdxSetSweepAtten", "QDX", -5);
    qdx.setAttenuation(2);
    EXPECT_FALSE(qdx.isOpen());
}

TEST_F(QdxDevice, CaptureGrowsFourBuffersAndOneChannelLandsInTheFirst)
{
    ASSERT_TRUE(qdx.open());
    generatorTone(1e9, 0.0);
    // Small buffers, then ones grown into storage that reads zero when fresh (2^21 samples).
    int n = 0;
    // The capture length is 1 << order: 4096 samples for order 12, then 2097152 for order 21.
    for (int order : {12, 21}) {
        SCOPED_TRACE(order);
        // The spectrum is taken on channel 2, yet its samples land in channelBuffer(0), which
        // lastCapture().samples points at.
        const double* spectrum = qdx.phaseNoiseSpectrum(2, 1e9, 5.0, order, 4, 10e6, 12.5e6);
        n = 1 << order;
        ASSERT_EQ(qdx.lastTrace().size(), n);
        EXPECT_EQ(spectrum, qdx.lastTrace().max.data());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(qdx.channelBuffer(i).size(), static_cast<std::size_t>(n)) << i;
        EXPECT_EQ(qdx.lastCapture().samples, qdx.channelBuffer(0).data());
        EXPECT_EQ(qdx.lastCapture().count, n);
        EXPECT_FALSE(allZero(qdx.channelBuffer(0)));
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(allZero(qdx.channelBuffer(i))) << i;
        // The carrier sits at the centre bin, near 0 dB.
        EXPECT_GT(qdx.lastTrace().peak().level, -3.0);
        // The peak may be up to three bins from the carrier.
        EXPECT_NEAR(qdx.lastTrace().peak().frequency, 1e9, 3 * qdx.lastTrace().binSize());
    }

    // A failed capture leaves zeros, never the earlier samples.
    failNext("qdxStreamRecv", "QDX", -8);
    // Captures again with the last n (2^21) after the receive fails with -8. All four buffers are
    // then zero and the device is closed.
    qdx.captureIq(n);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(allZero(qdx.channelBuffer(i))) << i;
    EXPECT_FALSE(qdx.isOpen());
}

TEST_F(QdxDevice, GeneratorIsSeenByOtherInstrumentsUntilAborted)
{
    // Puts the QDX on port "qdx" and wires it to the DUT analyzer and the power sensor, each with
    // 0.0 as the third argument.
    editUnit("QDX", [](nlohmann::json& u) { u["port"] = "qdx"; });
    SimBench::instance().connect("qdx", "dut", 0.0);
    SimBench::instance().connect("qdx", "usbPowSens", 0.0);
    ASSERT_TRUE(qdx.open());
    MZDevice mz;
    mz.kind = DeviceName::MZ700A;
    ASSERT_TRUE(mz.open());
    // Stores a due date a year ahead under the sensor's serial before the sensor is built.
    DueDateSettings().setValue(QStringLiteral("MY55410001"), QDate::currentDate().addYears(1));
    CUSBPowerSensor sensor(EquipmentModelId::KeysightU2002A, "MY55410001",
                           QStringLiteral("USB Power Sensor"));
    ASSERT_TRUE(sensor.connected);

    // Runs at time scale 1.0 so the elapsed check measures the real settling wait, then switches
    // to 0.01 for the rest.
    vtos::setTimeScale(1.0);
    QElapsedTimer timer;
    timer.start();
    qdx.startGeneratorOutput(2e9, 0.0);
    EXPECT_GE(timer.elapsed(), 10); // the output settles first
    vtos::setTimeScale(0.01);

    auto mzLevel = [&](double hz) {
        return mz.sweepPeak(hz, 1e6, 10e3, 10e3, 0.0, 0, 0, 1, 2, 0, 0).first;
    };
    EXPECT_NEAR(mzLevel(2e9), 0.0, 0.6);
    EXPECT_NEAR(mzLevel(2e9 + 23.4375e6), -50.0, 1.0); // LO feedthrough
    EXPECT_NEAR(mzLevel(2e9 + 46.875e6), -45.0, 1.0);  // image
    EXPECT_NEAR(sensor.readPower(2e9, 0.0), 0.0, 0.3);

    // abort returns 0 and ends the output: the analyzer then reads below -80 and the sensor below
    // -40.
    EXPECT_EQ(qdx.abort(), 0);
    EXPECT_LT(mzLevel(2e9), -80.0);
    EXPECT_LT(sensor.readPower(2e9, 0.0), -40.0);

    // A new set-up ends it too.
    qdx.startGeneratorOutput(2e9, 0.0);
    EXPECT_NEAR(mzLevel(2e9), 0.0, 0.6);
    // Any sweep set-up also ends the generator output.
    peak(0, 1e9);
    EXPECT_LT(mzLevel(2e9), -80.0);
}

TEST_F(QdxDevice, GpsDisciplinesWithinFivePollsUnlessItHasNoFix)
{
    ASSERT_TRUE(qdx.open());
    int polls = 0;
    // Polls at most 10 times until the state reads 2. Disciplining must be reached in fewer than 5
    // polls.
    while (qdx.gpsState() != 2 && polls < 10)
        ++polls;
    EXPECT_LT(polls, 5);
    qdx.close();

    // With the gpsNoLock fault, every poll reads 0.
    SimBench::instance().setFault("gpsNoLock", "QDX");
    ASSERT_TRUE(qdx.open());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(qdx.gpsState(), 0);
    qdx.close();
    EXPECT_EQ(qdx.gpsState(), 0); // a failed call is no fix
}

} // namespace
