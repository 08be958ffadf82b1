/*
 * Drives the simulated bench's lab instruments through their driver classes and checks both the
 * readings and the exact command text each driver sends. LabMeasurementTest turns the signal
 * generator on at a frequency and level, then clears the bench's command log, so each test sees
 * only the commands of the instrument under test. expectFailureUnder injects one bench fault at a
 * time into an address and checks that a call returns its failure value within a shortened time
 * bound. Tests that change the tick source must restore it with an empty source before they end,
 * because later tests read real ticks.
 */
#include "instruments/EquipmentRequirement.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CSignalSourceAnalyzer.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "instruments/lab/DigitalMultimeter.h"

#include "LabBenchFixture.h"
#include "Wait.h"

#include <algorithm>
#include <memory>

using vtsim::SimBench;
using Id = EquipmentModelId;

namespace {

// Addresses that the bench logs commands under; commandsAt looks up each driver's traffic by these
// strings, so they must match what the driver opens.
constexpr const char* kPowerMeter = "GPIB0::13::INSTR";
constexpr const char* kSensor = "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR";
constexpr const char* kMultimeter = "GPIB0::22::INSTR";
constexpr const char* kAnalyzer = "GPIB0::18::INSTR";
constexpr const char* kPhaseNoise = "GPIB0::17::INSTR";

// What a test measures through: the MXG on at a frequency and level, cabled to a port.
class LabMeasurementTest : public LabBenchTest
{
protected:
    // Connects the generator at GPIB address 19. The ASSERTs return from this helper only, so
    // callers go on even if the generator failed to connect.
    void generatorOn(double frequencyHz, float levelDbm)
    {
        generator = std::make_unique<CSignalGenerator>(Id::AgilentMxg, 19, QString(),
                                                       QStringLiteral("Signal Generator"));
        ASSERT_TRUE(generator->connected);
        ASSERT_TRUE(generator->setFrequencyAndLevel(float(frequencyHz), levelDbm));
        // Clearing here keeps the generator's own setup commands out of every later command list
        // that a test compares exactly.
        SimBench::instance().clearCommands();
    }
    // Linear search: true if any logged command equals the given string exactly, line ending
    // included.
    static bool contains(const std::vector<std::string>& commands, const std::string& command)
    {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    std::unique_ptr<CSignalGenerator> generator;
};

// Opens the power meter at GPIB address 13, the address kPowerMeter names. The caller checks
// `connected`.
std::unique_ptr<CPowerMeter> powerMeter()
{
    auto meter = std::make_unique<CPowerMeter>(QStringLiteral("Power Meter"));
    meter->connectGpib(13);
    return meter;
}

// What leaves a meter without a reading: no reply, no command taken, a reply that is no number,
// "NAN", or the instruments' invalid-data value.
const std::initializer_list<const char*> kNoReading = {"silent", "garble", "offline", "notANumber",
                                                       "overRange"};

// Each call with its faults, run in bound; the failure value it must give. A silent
// instrument's reads wait out their timeouts: the calls run at a tenth of the test's time scale,
// and their bound (5 s at the test's scale) shrinks with them.
template <typename Call>
void expectFailureUnder(const char* address, std::initializer_list<const char*> faults, Call call)
{
    // A silent fault makes each read wait for its full timeout. Running at a tenth of the scale
    // keeps a loop over several faults short, and the bound is scaled down to match.
    const TimeScaleScope tenth(vtos::timeScale() / 10);
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        // Faults are set and cleared one at a time, so each pass sees one fault only and the next
        // call starts from a clean instrument.
        SimBench::instance().setFault(fault, address);
        const auto start = std::chrono::steady_clock::now();
        call();
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(timeBoundMs(5000 / 10)));
        SimBench::instance().clearFault(fault, address);
    }
}

} // namespace

// A 6 dB path from a -10 dBm source gives the meter -16 dBm, which every reading below expects.
TEST_F(LabMeasurementTest, ThePowerMeterReadsWhatTheBenchCablesToIt)
{
    generatorOn(1e9, -10.0F);
    SimBench::instance().connect("sigGen", "powMet", 6.0);
    const auto meter = powerMeter();
    ASSERT_TRUE(meter->connected);
    SimBench::instance().clearCommands();

    // The argument is the expected level; it is sent in the query with two decimals, as in "MEAS?
    // -10.00".
    EXPECT_NEAR(meter->measure(-10), -16.0, 0.1);
    EXPECT_EQ(commandsAt(kPowerMeter), std::vector<std::string>({"MEAS? -10.00\r\n"}));
    SimBench::instance().clearCommands();
    // Sets the frequency first, then reads until two readings agree. That takes a command for the
    // frequency and at least two reads.
    EXPECT_NEAR(meter->measurePower(1, 1e9, -16.0, true), -16.0, 0.1);
    EXPECT_EQ(commandsAt(kPowerMeter).front(), "SENS:FREQ 1000.000 MHZ\r\n");
    EXPECT_GE(commandsAt(kPowerMeter).size(), 3U); // settled after a second reading at least

    SimBench::instance().clearCommands();
    // Turning averaging off sends only the auto flag, while turning it on sends the count before
    // it re-enables auto. That gives three commands in this fixed order.
    meter->setAveraging(false, 16);
    meter->setAveraging(true, 16);
    EXPECT_EQ(commandsAt(kPowerMeter),
              std::vector<std::string>({"AVERAGE:COUNT:AUTO 0\r\n", "AVERAGE:COUNT 16\r\n",
                                        "AVERAGE:COUNT:AUTO 1\r\n"}));

    // The calibration query is the last command sent, so its reply decides the result.
    EXPECT_TRUE(meter->zeroAndCalibrate());
    EXPECT_EQ(commandsAt(kPowerMeter).back(), "CAL1:ALL?\r\n");

    // A reading that never came, or is no number, is NaN: it passes no limit.
    expectFailureUnder(kPowerMeter, kNoReading, [&meter] {
        EXPECT_TRUE(std::isnan(meter->measure(-10)));
        EXPECT_TRUE(std::isnan(meter->measurePower(1, 1e9, -10, true)));
        EXPECT_TRUE(std::isnan(meter->fetchPower(1, 1e9, -10)));
    });
    // calFail applies only to calibration, so it is tested separately from the no-reading faults.
    expectFailureUnder(kPowerMeter, {"silent", "garble", "calFail"},
                       [&meter] { EXPECT_FALSE(meter->zeroAndCalibrate()); });
}

TEST_F(LabMeasurementTest, FetchesBurstAfterTenSecondsOfTheTickCountAcrossItsWrap)
{
    generatorOn(1e9, -10.0F);
    SimBench::instance().connect("sigGen", "powMet", 6.0);
    const auto meter = powerMeter();
    ASSERT_TRUE(meter->connected);

    // The count starts 4096 ms before its 32-bit wrap, so the 10001 ms between bursts spans the
    // wrap. The expected counts hold only if elapsed time is computed modulo 2^32.
    uint32_t now = 0xFFFFF000u;
    vtos::setTickSource([&now] { return now; });
    const auto fetches = [&meter](uint32_t) {
        SimBench::instance().clearCommands();
        const double dbm = meter->fetchPower(1, 1e9, -16.0);
        EXPECT_NEAR(dbm, -16.0, 0.1);
        const auto commands = commandsAt(kPowerMeter);
        return std::count(commands.begin(), commands.end(), std::string("FETC1:POW:AC?\r\n"));
    };
    struct Step
    {
        uint32_t advanceMs;
        long passes;
    };
    // Each step gives the ms to advance and the FETC1 queries expected. A burst of three comes
    // only when more than 10000 ms have passed since the last burst: +5000 and +5000 reach exactly
    // 10000 and give one, +1 more gives three. Likewise +10000 gives one and +1 gives three.
    const Step steps[] = {{0, 3}, {5000, 1}, {5000, 1}, {1, 3}, {10000, 1}, {1, 3}};
    for (const Step& step : steps) {
        now += step.advanceMs; // the fourth step crosses the wrap of the 32-bit count
        SCOPED_TRACE(now);
        EXPECT_EQ(fetches(now), step.passes);
    }
    // Only the first fetch's list is checked here: each call clears the log, so this is the last
    // call's list, and it still starts with the frequency.
    EXPECT_EQ(commandsAt(kPowerMeter).front(), "SENS:FREQ 1000.000 MHZ\r\n");
    // An empty source restores the real tick count for later tests.
    vtos::setTickSource({});
}

// A fetch reads the meter's last result while the level and frequency stand: a burst of three
// gives what one fetch gives; a new level is a new reading.
TEST_F(LabMeasurementTest, AFetchBurstReadsWhatOneFetchReads)
{
    uint32_t now = 100000;
    vtos::setTickSource([&now] { return now; });
    const auto fetched = [this, &now](bool burst) {
        // Each run resets the bench and rebuilds generator and meter, so the single and burst runs
        // start from the same state.
        SimBench::instance().reset();
        generatorOn(1e9, -10.0F);
        SimBench::instance().connect("sigGen", "powMet", 6.0);
        const auto meter = powerMeter();
        // now - 10001 makes the last burst more than ten seconds old, so this fetch bursts;
        // setting it to now suppresses the burst.
        lastFetchBurstTick = burst ? now - 10001 : now;
        const double dbm = meter->fetchPower(1, 1e9, -16.0);
        const auto commands = commandsAt(kPowerMeter);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), std::string("FETC1:POW:AC?\r\n")),
                  burst ? 3 : 1);
        // Changing the level to -11 dBm must give a fresh reading of -17 dBm (-11 minus the 6 dB
        // path), not the value stored from the first fetch.
        generator->setFrequencyAndLevel(1e9F, -11.0F);
        return std::make_pair(dbm, meter->fetchPower(1, 1e9, -17.0));
    };
    const auto single = fetched(false);
    const auto burst = fetched(true);
    // Exact equality: a burst must return the same value as a single fetch, not an average or a
    // later sample.
    EXPECT_EQ(burst.first, single.first);
    EXPECT_NEAR(single.first, -16.0, 0.1);
    EXPECT_NEAR(single.second, -17.0, 0.1);
    vtos::setTickSource({});
}

TEST_F(LabMeasurementTest, UsbSensorsReadTheBenchAndGiveTheirFailureValue)
{
    generatorOn(1e9, -10.0F);
    // This setup cables the generator to the sensor; the readings below expect -16 dBm from it.
    SimBench::instance().useSetup("splitter_diagram-mz700");
    CUSBPowerSensor sensor(Id::KeysightU2002A, "MY55410001", QStringLiteral("USB Power Sensor"));
    ASSERT_TRUE(sensor.connected);
    SimBench::instance().clearCommands();

    // The level argument sets only the configured range sent in CONF; the reading stays -16 dBm
    // whatever range is given.
    EXPECT_NEAR(sensor.readPower(1e9, -30.0), -16.0, 0.1);
    EXPECT_NEAR(sensor.readPower(1e9, -30.5), -16.0, 0.1);
    EXPECT_NEAR(sensor.measurePower(1e9, -16.0), -16.0, 0.1);
    // Levels go out with six decimals and the frequency in MHz. The second read's level adds ", 1"
    // to CONF, and measurePower uses MEAS? with the expected level instead of CONF/READ.
    EXPECT_EQ(commandsAt(kSensor),
              std::vector<std::string>({"FREQ 1000.000000MHZ; :CONF -30.000000DBM; :READ?\r\n",
                                        "FREQ 1000.000000MHZ; :CONF -30.500000DBM, 1; :READ?\r\n",
                                        "FREQ 1000.000000MHZ; :MEAS? -16.000000\r\n"}));

    expectFailureUnder(kSensor, kNoReading, [&sensor] {
        EXPECT_EQ(sensor.readPower(1e9, -10.0), CUSBPowerSensor::kNoReading);
        EXPECT_EQ(sensor.measurePower(1e9, -10.0), CUSBPowerSensor::kNoReading);
    });
    expectFailureUnder(kSensor, {"calFail"},
                       [&sensor] { EXPECT_FALSE(sensor.zeroAndCalibrate()); });
    // Once the fault is cleared, calibration succeeds again on the same object: a failure leaves
    // no lasting state.
    EXPECT_TRUE(sensor.zeroAndCalibrate());

    // A sensor that never connected reads nothing.
    prompts.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
    CUSBPowerSensor absent(Id::KeysightU2002A, "MY00000000", QStringLiteral("USB Power Sensor"));
    EXPECT_EQ(absent.readPower(1e9, -10.0), CUSBPowerSensor::kNoReading);
}

TEST_F(LabMeasurementTest, TheMultimeterReadsItsSupplyNode)
{
    // The supply node holds 12.0 V and 1.23 mA; the meter at GPIB 22 reads that node.
    SimBench::instance().setSupply("ZD:60021", {12.0, 1.23e-3});
    DigitalMultimeter meter(22, QString(), QStringLiteral("Multimeter"));
    ASSERT_TRUE(meter.connected);
    SimBench::instance().clearCommands();
    // "+1.23...E-03" and its line end: the line end is dropped before the number is read.
    EXPECT_NEAR(meter.measureCurrentDC(), 1.23e-3, 1e-7);
    EXPECT_NEAR(meter.measureVoltageDC(), 12.0, 1e-3);
    // Each measurement is one query with no setup commands, sent in the order called.
    EXPECT_EQ(commandsAt(kMultimeter),
              std::vector<std::string>({"MEAS:CURR:DC?\r\n", "MEAS:VOLT:DC?\r\n"}));
    expectFailureUnder(kMultimeter, kNoReading, [&meter] {
        EXPECT_EQ(meter.measureCurrentDC(), DigitalMultimeter::kNoReading);
        EXPECT_EQ(meter.measureVoltageDC(), DigitalMultimeter::kNoReading);
    });
}

TEST_F(LabMeasurementTest, TheSweptAnalyzerPeaksItsPreselectorOnlyForSpansAbove2p9GHz)
{
    // A 1 dB path from a -10 dBm source gives -11 dBm at the analyzer, and -14 dBm where the
    // preselector reads 3 dB low.
    SimBench::instance().connect("sigGen", "specAn", 1.0);
    CSpectrumAnalyzer analyzer(1, 18, QStringLiteral("Spectrum Analyzer"));
    ASSERT_TRUE(analyzer.connected);

    struct Case
    {
        double centreHz;
        bool peaked;
        double expectedDbm; // the preselector reads 3 dB low above 2.9 GHz until peaked
    };
    // Span 100 MHz around 3 GHz starts at 2.95 GHz, above 2.9 GHz, so peaking is sent. Around 2.95
    // GHz it starts at exactly 2.9 GHz, so no peaking is sent, yet the tone at 2.95 GHz still
    // reads 3 dB low.
    const Case cases[] = {{3e9, true, -11.0}, {2.95e9, false, -14.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centreHz);
        generatorOn(c.centreHz, -10.0F);
        const auto [dbm, hz] = analyzer.measurePeak(c.centreHz, 100e6, 1e6, 1e6, 0.0, 10.0, true);
        EXPECT_NEAR(dbm, c.expectedDbm, 1.0);
        EXPECT_NEAR(hz, c.centreHz, 1e6);
        const auto commands = commandsAt(kAnalyzer);
        EXPECT_EQ(contains(commands, "MKCF;TS;PP;DONE?;"), c.peaked);
        if (c.peaked) {
            // Centre and span become start and stop, 2950 and 3050 MHz, with three decimals.
            // Reference level, attenuation and bandwidths are sent in whole units before the
            // sweep.
            EXPECT_EQ(commands, std::vector<std::string>(
                                    {"SNGLS;", "DET POS;", "RL 0DBM;", "AT 10DB;", "FA 2950.000MZ;",
                                     "FB 3050.000MZ;", "RB 1000000HZ;", "VB 1000000HZ;",
                                     "TS;DONE?;", "MKPK;", "MKCF;TS;PP;DONE?;", "MKA?;", "MKF?;"}));
        }
    }

    // Without a line in the span the marker finds the noise in the resolution bandwidth.
    generatorOn(1e9, -10.0F);
    // Centre 500 MHz with a 10 MHz span holds no line at 1 GHz. Setting the centre to 1 GHz
    // afterwards is what brings the line into view for peakSearch.
    EXPECT_TRUE(analyzer.configure(0.0, 10.0, 500e6, 10e6, 100e3, 100e3));
    EXPECT_TRUE(analyzer.setCenterFrequency(1e9));
    EXPECT_EQ(commandsAt(kAnalyzer).back(), "CF 1000.000MZ;");
    const auto [lineDbm, lineHz] = analyzer.peakSearch();
    EXPECT_NEAR(lineDbm, -11.0, 1.0);
    EXPECT_NEAR(lineHz, 1e9, 100e3);
    const auto [floorDbm, floorHz] = analyzer.measurePeak(500e6, 10e6, 100e3, 100e3, 0, 10, false);
    // Thermal noise of -174 dBm/Hz in a 100 kHz bandwidth adds 10·log10(1e5) = 50 dB, giving -124
    // dBm.
    EXPECT_NEAR(floorDbm, -174.0 + 50.0, 1.0);

    // A sweep that never completes, or markers that do not parse, give no reading.
    expectFailureUnder(kAnalyzer, {"silent", "garble", "notANumber", "overRange"}, [&analyzer] {
        // Level and frequency fail together: both are NaN, never one valid value beside a failed
        // one.
        const auto [a, f] = analyzer.measurePeak(1e9, 10e6, 100e3, 100e3, 0, 10, false);
        EXPECT_TRUE(std::isnan(a));
        EXPECT_TRUE(std::isnan(f));
    });
}

TEST_F(LabMeasurementTest, PhaseNoiseAnalyzersSetUpTheirMarkersAndReadTheCarriersProfile)
{
    CSignalSourceAnalyzer e5052b(Id::AgilentE5052B, 17, QStringLiteral("Phase Noise Analyzer"));
    ASSERT_TRUE(e5052b.connected);
    SimBench::instance().clearCommands();
    e5052b.setupPhaseNoise();
    const auto commands = commandsAt(kPhaseNoise);
    // This model's setup is a fixed sequence of 26 commands: a preset, trace and trigger settings,
    // then marker 1 at 10 Hz through marker 6 at 1 MHz, a decade apart.
    ASSERT_EQ(commands.size(), 26U);
    EXPECT_EQ(commands[0], ":SYSTem:PRESet\r\n");
    EXPECT_EQ(commands[1], ":DISPlay:WINDow:ACTive PN1\r\n");
    EXPECT_EQ(commands[13], ":TRIGger:SOPC ON\r\n");
    EXPECT_EQ(commands[14], ":CALCulate:PN1:TRACe1:MARKer1:STATe ON\r\n");
    EXPECT_EQ(commands[15], ":CALCulate:PN1:TRACe1:MARKer1:X 10.000000\r\n");
    EXPECT_EQ(commands[25], ":CALCulate:PN1:TRACe1:MARKer6:X 1000000.000000\r\n");

    // The JDLT-7's carrier as its profile gives it, decade by decade (flat beyond 100 kHz).
    SimBench::instance().connect("jdlt", "pna", 0.5);
    // Only the first member (the offset in Hz) is read; the second receives the measured dBc/Hz.
    std::vector<std::pair<double, double>> pairs = {{10, 0},  {100, 0}, {1e3, 0},
                                                    {1e4, 0}, {1e5, 0}, {1e6, 0}};
    SimBench::instance().clearCommands();
    e5052b.measurePhaseNoise(pairs);
    // The 0.5 dB path does not change these values, because phase noise is relative to the
    // carrier.
    const double profile[] = {-110, -135, -155, -165, -170, -170};
    for (size_t k = 0; k < pairs.size(); ++k)
        EXPECT_NEAR(pairs[k].second, profile[k], 0.1) << k;
    // A measurement first triggers a sweep and waits on *OPC?, then queries each marker's Y. The
    // last query has no line ending, unlike the setup commands.
    EXPECT_EQ(commandsAt(kPhaseNoise).front(), ":INITiate:PN:IMMediate; *OPC?\r\n");
    EXPECT_EQ(commandsAt(kPhaseNoise).back(), ":CALC:PN1:TRAC1:MARK6:Y?");

    // No carrier: the analyzer's invalid-data value, which is no reading.
    SimBench::instance().disconnect("jdlt", "pna");
    e5052b.measurePhaseNoise(pairs);
    for (const auto& p : pairs)
        EXPECT_TRUE(std::isnan(p.second));
    // Only the first offset is checked: a failure before any marker read leaves every value NaN.
    expectFailureUnder(kPhaseNoise, {"silent", "garble", "notANumber", "overRange"}, [&] {
        e5052b.measurePhaseNoise(pairs);
        EXPECT_TRUE(std::isnan(pairs[0].second));
    });

    // Replaces the bench with a second analyzer model at the same address, and a source whose
    // profile gives -100 at 10 Hz and -160 at 1 MHz.
    ASSERT_TRUE(SimBench::instance().load(R"json({
      "instruments": [
        { "address": "GPIB0::17::INSTR", "kind": "phaseNoiseAnalyzer", "model": "E5055A",
          "identity": "Keysight Technologies,E5055A,MY46000612,A.01.10", "port": "pna" } ],
      "paths": [ { "from": "jdlt", "to": "pna", "lossDb": 0.5 } ],
      "sources": [ { "id": "JDLT:70007", "port": "jdlt", "frequencyHz": 100e6, "levelDbm": 7,
                     "phaseNoiseDbcHz": [[10, -100], [1e6, -160]] } ]
    })json"));
    CSignalSourceAnalyzer e5055a(Id::KeysightE5055A, 17, QStringLiteral("Phase Noise Analyzer"));
    ASSERT_TRUE(e5055a.connected);
    SimBench::instance().clearCommands();
    e5055a.setupPhaseNoise();
    const auto other = commandsAt(kPhaseNoise);
    // The second model needs 19 commands: a frequency range and single sweep, then the same six
    // markers under a different command tree.
    ASSERT_EQ(other.size(), 19U);
    EXPECT_EQ(other[1], ":SENSe:FREQuency:STARt 10\r\n");
    EXPECT_EQ(other[6], ":INITiate:CONTinuous OFF\r\n");
    EXPECT_EQ(other[7], ":CALCulate:MEAS:MARKer1:STATe ON\r\n");
    EXPECT_EQ(other[18], ":CALCulate:MEAS:MARKer6:X 1000000.000000\r\n");
    e5055a.measurePhaseNoise(pairs);
    EXPECT_NEAR(pairs[0].second, -100.0, 0.1);
    EXPECT_NEAR(pairs[5].second, -160.0, 0.1);
    // The marker queries follow this model's own abbreviated tree, so the command set is chosen by
    // model id.
    EXPECT_EQ(commandsAt(kPhaseNoise).back(), ":CALC:MEAS:MARK6:Y?");
}

TEST_F(LabMeasurementTest, AnAbortEndsLongWaitsAndSilentReadsAtOnce)
{
    const auto meter = powerMeter();
    ASSERT_TRUE(meter->connected);
    bool passed = true;
    // The 30 s the meter settles after a pass.
    EXPECT_LT(abortedAfter([&] { passed = meter->zeroAndCalibrate(); }), std::chrono::seconds(1));
    EXPECT_FALSE(passed);

    // Reads of a silent meter, each of them waiting out its 5 s timeout otherwise.
    SimBench::instance().setFault("silent", kPowerMeter);
    double reading = 0.0;
    EXPECT_LT(abortedAfter([&] { reading = meter->measurePower(1, 1e9, -10, true); }),
              std::chrono::seconds(1));
    // An aborted read returns the same NaN as a read that found no reply.
    EXPECT_TRUE(std::isnan(reading));
}
