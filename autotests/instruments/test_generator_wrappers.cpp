// The XKD37A and HW wrappers over their libraries' stand-ins: identity, the calls each operation
// makes, what the bench then carries, and the status handling of the probes.
#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "instruments/dut/HWDevice.h"
#include "instruments/dut/XKD37Device.h"

#include "hw_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using vtsim::SimBench;

namespace {

// Bench ids take the form name:serial; the serials match what serialNumber returns after open.
constexpr const char* kXkd37 = "XKD37:37008";
constexpr const char* kHw = "HW:17005";

// Registers a fault named "status" for one library function of one target in the single SimBench
// instance; each test then checks how the wrapper handles that status.
void injectStatus(const std::string& target, const std::string& function, int status)
{
    vtsim::Fault f;
    f.name = "status";
    f.target = target;
    f.function = function;
    f.value = status;
    SimBench::instance().setFault(f);
}

// SimBench is one shared instance, so it is reset before and after each test to keep faults,
// commands and open units from leaking into the next test.
class GeneratorWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override { SimBench::instance().reset(); }
    void TearDown() override { SimBench::instance().reset(); }
};

} // namespace

TEST_F(GeneratorWrapperTest, Xkd37OutputsSetTheCarrierThenTheModeAndTheBenchCarriesIt)
{
    struct Case
    {
        const char* what;
        std::function<void(XKD37Device&)> play;
        std::string modeCall;
        vtsim::Modulation expected;
    };
    // For AM the depth is a fraction (50 becomes 0.5), for FM it is the deviation in Hz, and for
    // pulse the rate is 1/period (about 274.7 Hz for 0.00364 s) and the depth is width over
    // period, 0.00182/0.00364 = 0.5.
    const auto mod = [](const char* kind, double rate, double depth) {
        vtsim::Modulation m;
        m.kind = kind;
        m.rateHz = rate;
        m.depth = depth;
        return m;
    };
    const std::vector<Case> cases = {
        {"CW", [](XKD37Device& d) { d.outputCw(1e9, -10); }, "ejSetCW()", mod("", 0, 0)},
        {"AM", [](XKD37Device& d) { d.outputAm(1e9, -10, 1000, 50, 0); }, "ejSetAM(1000, 50, 0)",
         mod("AM", 1000, 0.5)},
        {"FM", [](XKD37Device& d) { d.outputFm(1e9, -10, 1000, 100000, 0); },
         "ejSetFM(1000, 100000, 0)", mod("FM", 1000, 100000)},
        {"pulse", [](XKD37Device& d) { d.outputPulse(1e9, -10, 0.00364, 0.00182); },
         "ejSetPulse(0.00364, 0.00182)", mod("pulse", 1.0 / 0.00364, 0.5)},
    };
    ScriptedPrompts prompts;
    XKD37Device generator;
    ASSERT_TRUE(generator.open());
    EXPECT_EQ(generator.serialNumber(), 37008);
    EXPECT_EQ(generator.firmwareVersion(), 1);
    EXPECT_EQ(generator.deviceType(), 0);
    // Commands are cleared for each case, so every output must produce exactly two calls: the
    // frequency and amplitude first, then the mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBench::instance().clearCommands();
        c.play(generator);
        EXPECT_EQ(
            SimBench::instance().commands(kXkd37),
            (std::vector<std::string>{"ejSetFrequencyAmplitude(1000000000, -10)", c.modeCall}));
        const auto source = SimBench::instance().source(kXkd37);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->port, "xkd37");
        EXPECT_DOUBLE_EQ(source->frequencyHz, 1e9);
        EXPECT_DOUBLE_EQ(source->levelDbm, -10);
        EXPECT_EQ(source->modulation.kind, c.expected.kind);
        // The rate uses a relative tolerance because 1/0.00364 is not exact in floating point.
        EXPECT_NEAR(source->modulation.rateHz, c.expected.rateHz, 1e-9 * c.expected.rateHz);
        EXPECT_NEAR(source->modulation.depth, c.expected.depth, 1e-12);
    }
    generator.close();
    EXPECT_FALSE(SimBench::instance().source(kXkd37)) << "closing the unit ends its output";
    // No prompt may appear across open, the four outputs and close.
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(GeneratorWrapperTest, Xkd37PskPlaysThePatternAtTenMegasymbols)
{
    XKD37Device generator;
    ASSERT_TRUE(generator.open());
    SimBench::instance().clearCommands();
    generator.outputPsk(2e9, -20);
    // The expected pattern is written in groups of 16 for reading; the spaces are stripped to give
    // the 128 digits the command carries, matching its length argument.
    const std::string pattern = "1111001110111110 1111011000010110 0101001000111111 "
                                "1100010010011001 0101111110100001 1100111010100000 "
                                "0100100110010011 1101010011011110";
    std::string digits;
    for (const char c : pattern) {
        if (c != ' ')
            digits += c;
    }
    ASSERT_EQ(digits.size(), 128u);
    EXPECT_EQ(SimBench::instance().commands(kXkd37),
              (std::vector<std::string>{"ejSetFrequencyAmplitude(2000000000, -20)",
                                        "ejSetPSK(10000000, 2, 1, 0.35, 128, " + digits + ")"}));
    // Only kind, order and symbol rate are read back from the bench; the other PSK arguments are
    // checked only through the command string.
    const auto source = SimBench::instance().source(kXkd37);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->modulation.kind, "PSK");
    EXPECT_EQ(source->modulation.order, 2);
    EXPECT_DOUBLE_EQ(source->modulation.symbolRateHz, 10e6);
}

TEST_F(GeneratorWrapperTest, Xkd37SerialProbeClosesOnlyOnStatusesThatMeanTheUnitIsGone)
{
    const struct
    {
        int status;
        bool keeps;
    } cases[] = {{0, true},   {-2, true},  {-7, true},  {1, true},  {-1, false},
                 {-3, false}, {-4, false}, {-5, false}, {-6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Every case starts from a reset bench and a fresh wrapper, so one case's close cannot
        // affect the next.
        SimBench::instance().reset();
        XKD37Device generator;
        ASSERT_TRUE(generator.open());
        // Case 0 injects nothing and serves as the baseline.
        if (c.status != 0)
            injectStatus(kXkd37, "ejGetSerialNumber", c.status);
        EXPECT_EQ(generator.isConnected(), c.keeps);
        EXPECT_EQ(generator.isOpen(), c.keeps);
        EXPECT_EQ(generator.serialNumber(), c.keeps ? 37008 : -1);
    }
}

TEST_F(GeneratorWrapperTest, Xkd37OpenStatusesAreShownAndOnlyErrorsFail)
{
    const struct
    {
        double refuse; // 0: no fault
        bool opens;
        const char* text;
    } cases[] = {
        {0, true, nullptr},
        {-8, false, "XKD37A Open Error -8\nDevice refused the connection\nTry cycling power"},
        {1, true, "XKD37A Open Error 1\nSetting limited to the device's range\nTry cycling power"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refuse);
        SimBench::instance().reset();
        if (c.refuse != 0)
            SimBench::instance().setFault("refuse", kXkd37, c.refuse);
        ScriptedPrompts prompts;
        XKD37Device generator;
        EXPECT_EQ(generator.open(), c.opens);
        EXPECT_EQ(generator.isOpen(), c.opens);
        // Only the case without a fault expects silence; each other case expects exactly one
        // prompt, titled "XKD37A Error".
        if (c.text == nullptr) {
            EXPECT_EQ(prompts.count(), 0);
            continue;
        }
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, "XKD37A Error");
        EXPECT_EQ(prompts.last().text, c.text);
    }
    // Gone from the bench: not found.
    SimBench::instance().reset();
    // A unit missing from the bench shows up in the prompt as status -3.
    SimBench::instance().setFault("missing", kXkd37);
    ScriptedPrompts prompts;
    XKD37Device generator;
    EXPECT_FALSE(generator.open());
    EXPECT_EQ(prompts.last().text,
              "XKD37A Open Error -3\nNo XKD37 device found\nTry cycling power");
}

// Each wrapper must release its unit on close and in its destructor, or a second open of the same
// unit would fail.
TEST_F(GeneratorWrapperTest, WrappersReopenAfterCloseAndAfterTheirDestructor)
{
    {
        XKD37Device first;
        ASSERT_TRUE(first.open());
        first.close();
        ASSERT_TRUE(first.open());
    }
    XKD37Device again;
    EXPECT_TRUE(again.open()) << "the destructor released the unit";

    {
        HWDevice first;
        ASSERT_TRUE(first.open());
    }
    HWDevice hw;
    ASSERT_TRUE(hw.open());
    EXPECT_EQ(hw.serialNumber(), 17005);
    EXPECT_EQ(hw.deviceType(), 1);
    hw.close();
    EXPECT_FALSE(hw.isOpen());
    // After close the wrapper reports serial -1.
    EXPECT_EQ(hw.serialNumber(), -1);
    ASSERT_TRUE(hw.open()) << "device 0 again";
    EXPECT_TRUE(hw.isConnected());
}

TEST_F(GeneratorWrapperTest, HwFailedOpenIsShownAndTheNextConnectOpensDeviceZero)
{
    ScriptedPrompts prompts;
    // No HW unit at all (the rack's HW380A too).
    SimBench::instance().setFault("missing", "HW");
    HWDevice hw;
    EXPECT_FALSE(hw.open());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, "HW Device Error");
    // Unlike the XKD37A prompt, the HW prompt has no status number after "Error ".
    EXPECT_EQ(prompts.last().text, "HW Device Open Error \nTry cycling power");

    // Clearing the fault is enough for the same wrapper object to open on its next try, and that
    // open asks for device index 0.
    SimBench::instance().clearFault("missing", "HW");
    SimBench::instance().clearCommands();
    EXPECT_TRUE(hw.open());
    EXPECT_EQ(SimBench::instance().commands(kHw).front(), "hwOpenDevice(0)");

    // A failing status check reports not connected but leaves the wrapper open.
    injectStatus(kHw, "hwStatusCheck", hwUsbErr);
    EXPECT_FALSE(hw.isConnected());
    EXPECT_TRUE(hw.isOpen());
}

TEST_F(GeneratorWrapperTest, HwToneSettlesAndItsTimebaseCorrectionCancelsTheError)
{
    HWDevice hw;
    ASSERT_TRUE(hw.open());
    // A timebase error of 1.0 on the HW target moves its tone by 1 ppm, which is 1000 Hz at 1 GHz;
    // the check below converts the offset back to ppm.
    SimBench::instance().setFault("timebaseError", kHw, 1.0);
    const auto toneHz = [] {
        const auto tones = SimBench::instance().tonesAt("hw"); // the HW units' own port
        // NAN when no tone is present makes the comparisons fail instead of reading a missing
        // element.
        return tones.empty() ? NAN : tones.front().frequencyHz;
    };
    hw.setFrequencyAmplitude(1e9, -10);
    const double before = toneHz();
    EXPECT_NEAR((before - 1e9) / 1e9 * 1e6, 1.0, 1e-6);

    // The measured offset of about 1000 Hz goes in; the correction applies to tones set
    // afterwards, so the tone is set again and must land within 0.01 ppm, 10 Hz at 1 GHz.
    ASSERT_TRUE(hw.adjustTimebase(1e9, before - 1e9));
    hw.setFrequencyAmplitude(1e9, -10);
    EXPECT_LT(std::fabs(toneHz() - 1e9) / 1e9 * 1e6, 0.01);
}

TEST_F(GeneratorWrapperTest, HwTimebaseAdjustWritesTheFormulaAndSucceedsOnlyOnOne)
{
    struct Case
    {
        const char* what;
        std::function<void()> fault;
        bool done;
    };
    // Only the unfaulted call counts as done; a refusal, warning status 2 or an error all return
    // false and leave the stored correction at 1.0.
    const std::vector<Case> cases = {
        {"taken", [] {}, true},
        {"refused", [] { SimBench::instance().setFault("refuseAdjust", kHw); }, false},
        {"a warning", [] { injectStatus(kHw, "hwAdjustTimebase", 2); }, false},
        {"an error", [] { injectStatus(kHw, "hwAdjustTimebase", hwUsbErr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBench::instance().reset();
        HWDevice hw;
        ASSERT_TRUE(hw.open());
        c.fault();
        EXPECT_EQ(hw.adjustTimebase(1e9, 100), c.done);
        double correction = 0;
        ASSERT_EQ(hwGetTimebaseCorrection(0, &correction), 0);
        // Done case: correction = nominal/(nominal+offset) = 1e9/(1e9+100), about 0.9999999.
        EXPECT_DOUBLE_EQ(correction, c.done ? 1e9 / (1e9 + 100) : 1.0);
    }
}

TEST_F(GeneratorWrapperTest, HwTimebaseAdjustWritesNothingForAMeasurementAtOrBelowZero)
{
    HWDevice hw;
    ASSERT_TRUE(hw.open());
    // With nominal 1e9, an offset of -1e9 makes the measured frequency zero, -2e9 makes it
    // negative, and NaN gives no number, so none of them may reach hwAdjustTimebase.
    for (const double offset : {-1e9, -2e9, double(NAN)}) {
        SCOPED_TRACE(offset);
        SimBench::instance().clearCommands();
        EXPECT_FALSE(hw.adjustTimebase(1e9, offset));
        for (const std::string& call : SimBench::instance().commands(kHw))
            EXPECT_EQ(call.rfind("hwAdjustTimebase", 0), std::string::npos) << call;
    }
    // A nominal frequency of zero is refused as well.
    EXPECT_FALSE(hw.adjustTimebase(0.0, 100.0));
}
