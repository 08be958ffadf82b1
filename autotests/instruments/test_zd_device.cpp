// The ZD600 wrapper over its library's stand-in: finding the unit's serial port, open failures,
// settling waits, read-backs against the bench's multimeter, and the diagnostics probe.
#include "LabBenchFixture.h"
#include "instruments/dut/ZDDevice.h"
#include "instruments/lab/DigitalMultimeter.h"

#include <chrono>
#include <cmath>
#include <string>

using vtsim::SimBench;

namespace {

// Bench key of the default ZD unit; its number is the serial the first test expects.
constexpr const char* kUnit = "ZD:60021";

// A bench with ZD600s behind the serial ports, in the order given.
std::string benchWithZdPorts(const std::vector<std::pair<std::string, long long>>& ports)
{
    // Builds bench JSON for SimBench::load. Each pair adds a ZD dut at that port name, plus a
    // serial port carrying the ZD vendor id and an "attached" key of "ZD:<serial>". A COM1 port
    // with other ids always comes first. For example, {{"COM9", 60099}} gives one dut, serial
    // 60099 at COM9, and the ports COM1 then COM9.
    std::string duts;
    std::string list;
    for (const auto& [name, serial] : ports) {
        // The comma goes only between entries, so the first entry gets an empty prefix.
        duts += std::string(duts.empty() ? "" : ", ") + "{ \"serial\": " + std::to_string(serial) +
                ", \"address\": \"" + name + "\" }";
        list += std::string(list.empty() ? "" : ", ") + "{ \"name\": \"" + name +
                "\", \"vendorId\": " + std::to_string(kZdUsbVendorId) +
                ", \"productId\": 260, \"attached\": \"ZD:" + std::to_string(serial) + "\" }";
    }
    // With no ports the duts object stays empty, rather than holding an empty ZD array.
    const std::string zd = duts.empty() ? "" : "\"ZD\": [" + duts + "]";
    return "{ \"duts\": { " + zd + " }, \"serialPorts\": [ { \"name\": \"COM1\", " +
           "\"vendorId\": 1027, \"productId\": 24577 }" + (list.empty() ? "" : ", ") + list + "] }";
}

using Clock = std::chrono::steady_clock;

// Converts a clock duration to a floating count of seconds.
double secondsOf(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

class ZDDeviceTest : public LabBenchTest
{
};

} // namespace

TEST_F(ZDDeviceTest, TheUnitIsFoundByItsUsbIdentityAndTheFirstListedIsOpened)
{
    // The default bench places the unit on port 12, and findZdComPort returns that port's number.
    EXPECT_EQ(findZdComPort(), 12);
    ZDDevice zd;
    ASSERT_TRUE(zd.open());
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(zd.serialNumber(), 60021);
    EXPECT_EQ(zd.deviceType(), 0);
    EXPECT_TRUE(zd.isConnected());
    zd.close();
    // Close resets the serial to 0.
    EXPECT_EQ(zd.serialNumber(), 0);
    EXPECT_FALSE(zd.isOpen());

    ASSERT_TRUE(SimBench::instance().load(benchWithZdPorts({{"COM9", 60099}, {"COM3", 60033}})));
    // COM9 is listed before COM3 and 9 is returned, so the first matching port in list order wins,
    // not the lowest number.
    EXPECT_EQ(findZdComPort(), 9);
    ASSERT_TRUE(zd.open());
    EXPECT_EQ(zd.serialNumber(), 60099);
}

TEST_F(ZDDeviceTest, OpenFailuresAreShownInTheirOwnWords)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* text;
    };
    // Every failure uses the same title. The text separates "no matching port" from "a port was
    // found but the unit would not open".
    const std::vector<Case> cases = {
        {"no port", [] { ASSERT_TRUE(SimBench::instance().load(benchWithZdPorts({}))); },
         "No device detected"},
        {"refused", [] { SimBench::instance().setFault("refuse", kUnit); },
         "Device failed to open"},
        {"missing behind its port", [] { SimBench::instance().setFault("missing", kUnit); },
         "Device failed to open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the default bench before its arrange step changes it.
        SimBench::instance().reset();
        c.arrange();
        // Created after the arrange step, so it counts only the prompts from this open.
        ScriptedPrompts shown;
        ZDDevice zd;
        EXPECT_FALSE(zd.open());
        EXPECT_FALSE(zd.isOpen());
        ASSERT_EQ(shown.count(), 1);
        EXPECT_EQ(shown.last().title, "ZD600 Device Open Error");
        EXPECT_EQ(shown.last().text, c.text);
    }
}

TEST_F(ZDDeviceTest, AUnitHeldByOneHandleDoesNotOpenTwice)
{
    ZDDevice first;
    ASSERT_TRUE(first.open());
    ScriptedPrompts shown;
    ZDDevice second;
    // A second wrapper cannot open a unit that another handle holds; once the first closes, it
    // can.
    EXPECT_FALSE(second.open());
    EXPECT_EQ(shown.last().text, "Device failed to open");
    first.close();
    EXPECT_TRUE(second.open());
}

TEST_F(ZDDeviceTest, OutputAndSupplyChangesSettleSixSecondsAndPowerDownThree)
{
    ZDDevice zd;
    ASSERT_TRUE(zd.open());
    const double scale = 0.05;
    // At scale 0.05 a nominal 6-second settle takes about 0.3 s of real time.
    vtos::setTimeScale(scale);
    const auto timed = [](const std::function<void()>& call) {
        const auto start = Clock::now();
        call();
        return secondsOf(Clock::now() - start);
    };
    const struct
    {
        const char* what;
        std::function<void()> call;
        double seconds;
    } cases[] = {
        {"output", [&zd] { zd.setOutputEnabled(true); }, 6.0},
        {"supply", [&zd] { zd.setSupplyVoltage(5.0); }, 6.0},
        {"tune", [&zd] { zd.setTuningVoltage(3.0); }, 0.0},
        {"power down", [&zd] { zd.powerDown(); }, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Dividing by the scale turns real time back into nominal seconds. The bounds allow 5%
        // under and up to 4 s over, so "tune" must take under 4 nominal seconds.
        const double took = timed(c.call) / scale;
        EXPECT_GE(took, c.seconds * 0.95);
        EXPECT_LT(took, c.seconds + 4.0);
    }
    // Returns to a scale of 0.01 for the rest of the test.
    vtos::setTimeScale(0.01);
    // Power down ends with the output disabled, sent as zdEnableOutput(0).
    EXPECT_EQ(SimBench::instance().commands(kUnit).back(), "zdEnableOutput(0)");
}

TEST_F(ZDDeviceTest, AnAbortEndsTheSupplyWaitAtOnce)
{
    ZDDevice zd;
    ASSERT_TRUE(zd.open());
    // An abort cuts the 6-second supply settle to under one real second.
    EXPECT_LT(secondsOf(abortedAfter([&zd] { zd.setSupplyVoltage(5.0); })), 1.0);
}

TEST_F(ZDDeviceTest, ReadBacksAndTheMultimeterFollowTheSettings)
{
    ZDDevice zd;
    ASSERT_TRUE(zd.open());
    // The meter sits at GPIB address 22, the same resource whose probe is moved to the tune port
    // below.
    DigitalMultimeter meter(22, QString(), QStringLiteral("Multimeter"));
    ASSERT_TRUE(meter.connected);
    zd.setOutputEnabled(true);
    for (const double volts : {0.5, 5.0, 12.0, 15.25}) {
        SCOPED_TRACE(volts);
        zd.setSupplyVoltage(volts);
        EXPECT_DOUBLE_EQ(zd.supplyVoltage(), volts);
        // Current is read back in mA into 100 ohm: 5 V gives 50 mA, while the meter reads 0.05 A.
        EXPECT_DOUBLE_EQ(zd.supplyCurrent(), volts / 100.0 * 1000.0) << "mA into 100 ohm";
        EXPECT_NEAR(meter.measureVoltageDC(), volts, volts * 1e-3);
        EXPECT_NEAR(meter.measureCurrentDC(), volts / 100.0, volts * 1e-5);
    }
    // The meter's leads on the tune port.
    SimBench::instance().state().setText("GPIB0::22::INSTR", SimBench::kMultimeterProbe, "tune");
    for (const double volts : {-1.0, 0.5, 28.0}) {
        SCOPED_TRACE(volts);
        zd.setTuningVoltage(volts);
        // The tolerance uses the magnitude so that -1 V still gets a positive bound.
        EXPECT_NEAR(meter.measureVoltageDC(), volts, std::fabs(volts) * 1e-3);
    }
    // Output off: nothing on the ports, no current read back.
    zd.setOutputEnabled(false);
    EXPECT_DOUBLE_EQ(zd.supplyCurrent(), 0.0);
    EXPECT_NEAR(meter.measureVoltageDC(), 0.0, 1e-6);
}

TEST_F(ZDDeviceTest, FailedDiagnosticsCloseTheWrapperAndReadNothing)
{
    ZDDevice zd;
    ASSERT_TRUE(zd.open());
    // While offline, each read gives NaN and the failure closes the wrapper, so the unit is
    // released and can be opened again once the fault clears.
    SimBench::instance().setFault("offline", kUnit);
    EXPECT_TRUE(std::isnan(zd.supplyVoltage()));
    EXPECT_TRUE(std::isnan(zd.supplyCurrent()));
    EXPECT_FALSE(zd.isConnected());
    EXPECT_FALSE(zd.isOpen());
    EXPECT_EQ(zd.serialNumber(), 0);
    SimBench::instance().clearFault("offline", kUnit);
    EXPECT_TRUE(zd.open()) << "closing released the unit";
}
