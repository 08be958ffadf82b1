// The hardware words of the generator library: front-end control words, LO synthesizer
// registers, sample-clock programming and trim-DAC words. Expected values are worked by hand.
#include "ControlWords.h"
#include "LoSynthWords.h"
#include "RegisterWords.h"
#include "SampleClockPlan.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using xkd::FrontEndState;

FrontEndState state(double mhz, int gain, int step, int reference = 0, bool lowClock = false,
                    bool rfOff = false)
{
    FrontEndState s;
    s.frequencyHz = mhz * 1e6;
    s.gainIndex = gain;
    s.attenuatorStep = step;
    s.reference = reference;
    s.lowClock = lowClock;
    s.rfOff = rfOff;
    return s;
}

TEST(XkdControlWords, Xkd80WordsForEveryOutputPath)
{
    const struct
    {
        const char* what;
        FrontEndState in;
        uint32_t word;
    } cases[] = {
        {"1 GHz, amplified", state(1000, 2, 0), 0x00FB2B2F},
        {"1 GHz, RF off", state(1000, 2, 0, 0, false, true), 0x00F12C2F},
        {"100 MHz, reference 1, low clock", state(100, 2, 5, 1, true), 0x15D8512F},
        {"800 MHz, LO at the output, gain 1", state(800, 1, 3), 0x03E4CE2F},
        {"3 GHz, gain 0", state(3000, 0, 10), 0x0AE5A42F},
        {"5.5 GHz, gain 1 amplified", state(5500, 1, 0), 0x00E78E2F},
        {"3 GHz, RF off", state(3000, 2, 0, 0, false, true), 0x00E1AC2F},
        {"50 MHz, lowest filter", state(50, 2, 0), 0x00F8D12F},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xkd::controlWord(c.in), c.word) << c.what;
}

TEST(XkdControlWords, Xkd80BandFiltersSwitchAboveTheirThresholds)
{
    const struct
    {
        double mhz;
        uint32_t filter;
    } cases[] = {
        {5000.1, 0x8}, {5000, 0x6}, {3500, 0xA}, {2900, 0xE}, {1700, 0x2}, {940, 0xC},
        {700, 0x4},    {340, 0x9},  {180, 0x1},  {110, 0x5},  {80, 0xD},   {30, 0xD},
    };
    for (const auto& c : cases)
        EXPECT_EQ((xkd::controlWord(state(c.mhz, 2, 0)) >> 12) & 0xF, c.filter) << c.mhz;
}

TEST(XkdControlWords, Xkd900BandClassesSwitchAtTheirThresholds)
{
    const struct
    {
        double mhz;
        int bandClass;
    } cases[] = {
        {0.1, 0},   {17.5, 0}, {17.51, 1},  {700, 1},  {700.1, 2},  {940, 2},
        {940.1, 1}, {2200, 1}, {2200.1, 2}, {6000, 2}, {6000.1, 3}, {20000, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xkd::xkd900BandClass(c.mhz), c.bandClass) << c.mhz;
}

TEST(XkdControlWords, Xkd900WordsForEveryBandClass)
{
    const struct
    {
        const char* what;
        FrontEndState in;
        std::vector<uint32_t> words;
    } cases[] = {
        // Class 0: x = 3 < 14 -> gain code 1, attenuator 5.
        {"10 MHz, gain 2 step 3", state(10, 2, 3), {0x00000A4D, 0x0600005D, 0x05E0002F}},
        // x = 27 -> gain code 0, attenuator min(17, 15).
        {"10 MHz, gain 0 step 5", state(10, 0, 5, 1, true), {0x00001E4D, 0x0600005D, 0x1FC0012F}},
        {"100 MHz, class 1 gain 2", state(100, 2, 4), {0x0600005D, 0x04E5212F}},
        {"1 GHz, class 1 above 700 MHz", state(1000, 2, 0), {0x0600005D, 0x00E9AB2F}},
        {"500 MHz, class 1 gain 0", state(500, 0, 7), {0x0600005D, 0x07E1542F}},
        {"800 MHz, class 2 gain 1", state(800, 1, 2), {0x0600005D, 0x02E2BE2F}},
        {"3 GHz, class 2 gain 2", state(3000, 2, 1), {0x0600005D, 0x01EA8B2F}},
        // Class 3: x = 0 -> gain code 3; trim max(57672, 20970).
        {"10 GHz, gain 2 step 0", state(10000, 2, 0), {0x0602AE5D, 0x19E1482D, 0x00EFD72F}},
        // x = 16 -> gain code 2, attenuator 6, trim 57672 - 6 x 4078 = 33204.
        {"16 GHz, gain 1 step 5", state(16000, 1, 5), {0x0602B65D, 0x1981B42D, 0x06E3F52F}},
        // x = 21 -> gain code 1, attenuator 2, trim 49516.
        {"9 GHz, gain 1 step 10", state(9000, 1, 10), {0x0602AE5D, 0x19C16C2D, 0x02E3D62F}},
        // x = 37 -> gain code 0, attenuator min(9, 9), trim held at 20970.
        {"7 GHz, gain 0 step 15", state(7000, 0, 15), {0x0602AE5D, 0x1951EA2D, 0x09E3EC2F}},
        {"10 GHz, RF off",
         state(10000, 2, 0, 0, false, true),
         {0x0602AE5D, 0x19E1482D, 0x00E1DC2F}},
    };
    for (const auto& c : cases) {
        uint32_t words[8] = {};
        int count = 1; // appends after what the buffer holds
        xkd::controlWordsXkd900(count, words, c.in);
        EXPECT_EQ(std::vector<uint32_t>(words + 1, words + count), c.words) << c.what;
    }
}

std::vector<uint32_t> loWords(double mhz, bool digitalTuning, bool xkd900, double* tuned = nullptr)
{
    uint32_t words[xkd::maxLoSynthWords + 1] = {};
    int count = 0;
    double frequency = mhz;
    xkd::loSynthWords(count, words, frequency, digitalTuning, xkd900);
    if (tuned != nullptr)
        *tuned = frequency;
    return std::vector<uint32_t>(words, words + count);
}

TEST(XkdLoSynth, WordsAt1GHzWithoutDigitalTuning)
{
    // d 2000, divider 1, VCO 8000 MHz on core 1, N 50, numerator 0 over 480,000,000.
    const xkd::LoSynthPlan plan = xkd::planLoSynth(1000, false, false);
    EXPECT_DOUBLE_EQ(plan.targetMhz, 2000);
    EXPECT_EQ(plan.dividerCode, 1);
    EXPECT_DOUBLE_EQ(plan.vcoMhz, 8000);
    EXPECT_EQ(plan.core, 1);
    EXPECT_EQ(plan.denominator, 480000000u);
    EXPECT_EQ(plan.integerPart, 50);
    EXPECT_EQ(plan.numerator, 0u);

    double tuned = 0;
    EXPECT_EQ(loWords(1000, false, false, &tuned),
              (std::vector<uint32_t>{0x4E00BF0D, 0x14CC480D, 0x1101100D, 0x4B08400D, 0x2738000D,
                                     0x261C9C0D, 0x2C32640D, 0x2B00000D, 0x2A00000D, 0x2505040D,
                                     0x2400320D, 0x1F43EC0D, 0x00271C0D}));
    EXPECT_DOUBLE_EQ(tuned, 1000);
}

TEST(XkdLoSynth, SynthesizedFrequencyOfTheXkd900)
{
    const struct
    {
        double mhz;
        bool digitalTuning;
        bool hasWords;
        bool vcoDirect;
        uint32_t denominator;
        int integerPart;
        uint32_t numerator;
        int outputDivision;
        double synthesized;
    } cases[] = {
        // No LO up to 17.5 MHz: the digital shift carries the whole frequency.
        {10, true, false, false, 0, 0, 0, 1, 0},
        {10, false, false, false, 0, 0, 0, 1, 0},
        // Above 14 GHz the VCO runs at the output frequency below 15 GHz: no doubling.
        {14500, true, true, false, 16, 90, 10, 1, 14500},
        // From 15 GHz the VCO runs at half the output and its output is doubled.
        {16000, true, true, true, 13, 50, 0, 1, 16000},
        // The VCO drives the output directly below 14 GHz too, at the output frequency.
        {8010, true, true, true, 16, 50, 1, 1, 8010},
        {14500, false, true, false, 480000000, 90, 300000000, 1, 14500},
    };
    for (const auto& c : cases) {
        const xkd::LoSynthPlan plan = xkd::planLoSynth(c.mhz, c.digitalTuning, true);
        EXPECT_EQ(plan.hasWords, c.hasWords) << c.mhz;
        EXPECT_EQ(plan.vcoDirect, c.vcoDirect) << c.mhz;
        EXPECT_EQ(plan.denominator, c.denominator) << c.mhz;
        EXPECT_EQ(plan.integerPart, c.integerPart) << c.mhz;
        EXPECT_EQ(plan.numerator, c.numerator) << c.mhz;
        EXPECT_EQ(plan.outputDivision, c.outputDivision) << c.mhz;
        double tuned = 0;
        EXPECT_EQ(loWords(c.mhz, c.digitalTuning, true, &tuned).size(), c.hasWords ? 14u : 0u);
        EXPECT_DOUBLE_EQ(tuned, c.synthesized) << c.mhz;
    }
}

// Register values in word order: 78, 20, 17, 75, 39, 38, (45 on the XKD900A), 44, 43, 42, 37,
// 36, 31, 0.
struct LoGolden
{
    const char* what;
    bool xkd900;
    double mhz;
    bool digitalTuning;
    std::vector<uint16_t> values;
};

TEST(XkdLoSynth, GoldenWordsForEveryOutputClass)
{
    // clang-format off
    const LoGolden cases[] = {
        // XKD80A, LO at twice the output, d 2000: divider 1, VCO 8000 on core 1 (u 5/11:
        // capacitor 95, amplitude 272), fraction 0; denominators 480,000,000 and 13.
        {"80A 1 GHz", false, 1000, false,
            {0x00BF, 0xCC48, 0x0110, 0x0840, 0x3800, 0x1C9C, 0x3264,
             0x0000, 0x0000, 0x0504, 0x0032, 0x43EC, 0x271C}},
        {"80A 1 GHz tuned", false, 1000, true,
            {0x00BF, 0xCC48, 0x0110, 0x0840, 0x000D, 0x0000, 0x3264,
             0x0000, 0x0000, 0x0504, 0x0032, 0x43EC, 0x271C}},
        // d 65.46875: VCO 523.75 doubled four times to 8380 (code 11, written 12), core 1 u 0.8:
        // capacitor 42, amplitude 252; N 52 + 3/8: numerator 180,000,000 or 6/16.
        {"80A lowest band", false, 32.734375, false,
            {0x0055, 0xCC48, 0x00FC, 0x0B00, 0x3800, 0x1C9C, 0x3264,
             0x9500, 0x0ABA, 0x0504, 0x0034, 0x43EC, 0x271C}},
        {"80A lowest band tuned", false, 32.734375, true,
            {0x0055, 0xCC48, 0x00FC, 0x0B00, 0x0010, 0x0000, 0x3264,
             0x0006, 0x0000, 0x0504, 0x0034, 0x43EC, 0x271C}},
        // LO at the output, d 850: VCO 6800 x 1.5 = 10200 (code 4), core 3 u 0.4: capacitor
        // 102, amplitude 284; N 63 + 3/4: 360,000,000 or 12/16.
        {"80A 850 MHz", false, 850, false,
            {0x00CD, 0xDC48, 0x011C, 0x0900, 0x3800, 0x1C9C, 0x32A4,
             0x2A00, 0x1575, 0x0604, 0x003F, 0x43EC, 0x271C}},
        {"80A 850 MHz tuned", false, 850, true,
            {0x00CD, 0xDC48, 0x011C, 0x0900, 0x0010, 0x0000, 0x32A4,
             0x000C, 0x0000, 0x0604, 0x003F, 0x43EC, 0x271C}},
        // d 4100 (between 3400 and 4380): VCO 8200 (code 0), core 1 u 7/11: capacitor 67,
        // amplitude 261; N 51 + 1/4: 120,000,000 or 4/16 (limit 25).
        {"80A 4.1 GHz", false, 4100, false,
            {0x0087, 0xCC48, 0x0105, 0x0800, 0x3800, 0x1C9C, 0x0FA4,
             0x0E00, 0x0727, 0x0504, 0x0033, 0x03EC, 0x271C}},
        {"80A 4.1 GHz tuned", false, 4100, true,
            {0x0087, 0xCC48, 0x0105, 0x0800, 0x0010, 0x0000, 0x0FA4,
             0x0004, 0x0000, 0x0504, 0x0033, 0x03EC, 0x271C}},
        // d 5010: VCO 10020, core 3 u 0.22: capacitor 127, amplitude 302; N 62 + 5/8:
        // 300,000,000 or 10/16.
        {"80A 5.01 GHz", false, 5010, false,
            {0x00FF, 0xDC48, 0x012E, 0x0800, 0x3800, 0x1C9C, 0x32A4,
             0xA300, 0x11E1, 0x0604, 0x003E, 0x03EC, 0x271C}},
        {"80A 5.01 GHz tuned", false, 5010, true,
            {0x00FF, 0xDC48, 0x012E, 0x0800, 0x0010, 0x0000, 0x32A4,
             0x000A, 0x0000, 0x0604, 0x003E, 0x03EC, 0x271C}},
        // LO at twice the output, d 3605: VCO 14420 (code 1), core 7 u 26/55: capacitor 101,
        // amplitude 286; N 90 + 1/8: 60,000,000 or 2/16.
        {"80A 1.8025 GHz", false, 1802.5, false,
            {0x00CB, 0xFC48, 0x011E, 0x0840, 0x3800, 0x1C9C, 0x0F64,
             0x8700, 0x0393, 0x0604, 0x005A, 0x43EC, 0x271C}},
        {"80A 1.8025 GHz tuned", false, 1802.5, true,
            {0x00CB, 0xFC48, 0x011E, 0x0840, 0x0010, 0x0000, 0x0F64,
             0x0002, 0x0000, 0x0604, 0x005A, 0x43EC, 0x271C}},
        // XKD900A class 1, d 201.25: VCO 6440 x 1.5 = 9660 (code 8), core 2 u 53/60:
        // capacitor 33, amplitude 260; N 60 + 3/8.
        {"900 class 1", true, 100.625, false,
            {0x0043, 0xD448, 0x0104, 0x0A00, 0x3800, 0x1C9C, 0xC0F2,
             0x0064, 0x9500, 0x0ABA, 0x0504, 0x003C, 0x43EC, 0x271C}},
        {"900 class 1 tuned", true, 100.625, true,
            {0x0043, 0xD448, 0x0104, 0x0A00, 0x0010, 0x0000, 0xC0F2,
             0x0064, 0x0006, 0x0000, 0x0504, 0x003C, 0x43EC, 0x271C}},
        // Class 2, d 3005: VCO 12020 (code 1), core 5 u 3/47: capacitor 174, amplitude 201;
        // N 75 + 1/8.
        {"900 class 2", true, 3005, false,
            {0x015D, 0xEC48, 0x00C9, 0x0840, 0x3800, 0x1C9C, 0xC0F2,
             0x0064, 0x8700, 0x0393, 0x0604, 0x004B, 0x43EC, 0x271C}},
        {"900 class 2 tuned", true, 3005, true,
            {0x015D, 0xEC48, 0x00C9, 0x0840, 0x0010, 0x0000, 0xC0F2,
             0x0064, 0x0002, 0x0000, 0x0604, 0x004B, 0x43EC, 0x271C}},
        // Class 3, d 7010 < 7500: VCO 14020 (code 0), core 7 u 6/55: capacitor 158, amplitude
        // 314; N 87 + 5/8 (limit 80).
        {"900 class 3", true, 7010, false,
            {0x013D, 0xFC48, 0x013A, 0x0800, 0x3800, 0x1C9C, 0xC0F2,
             0x32A4, 0xA300, 0x11E1, 0x0604, 0x0057, 0x03EC, 0x271C}},
        {"900 class 3 tuned", true, 7010, true,
            {0x013D, 0xFC48, 0x013A, 0x0800, 0x0010, 0x0000, 0xC0F2,
             0x32A4, 0x000A, 0x0000, 0x0604, 0x0057, 0x03EC, 0x271C}},
        // Class 3 VCO-direct, d 8010: VCO 8010 (code 1), core 1 u 51/110: capacitor 94,
        // amplitude 272; N 50 + 1/16.
        {"900 VCO direct", true, 8010, false,
            {0x00BD, 0xCC48, 0x0110, 0x0840, 0x3800, 0x1C9C, 0xC8F2,
             0x32A4, 0xC380, 0x01C9, 0x0504, 0x0032, 0x43EC, 0x271C}},
        {"900 VCO direct tuned", true, 8010, true,
            {0x00BD, 0xCC48, 0x0110, 0x0840, 0x0010, 0x0000, 0xC8F2,
             0x32A4, 0x0001, 0x0000, 0x0504, 0x0032, 0x43EC, 0x271C}},
        // Above 14 GHz, d 7250: VCO 14500 (code 0), core 7 u 6/11: capacitor 90, amplitude
        // 280; N 90 + 5/8 (limit 160).
        {"900 14.5 GHz", true, 14500, false,
            {0x00B5, 0xFC48, 0x0118, 0x0800, 0x3800, 0x1C9C, 0xC0F2,
             0x32A4, 0xA300, 0x11E1, 0x0604, 0x005A, 0x03EC, 0x271C}},
        {"900 14.5 GHz tuned", true, 14500, true,
            {0x00B5, 0xFC48, 0x0118, 0x0800, 0x0010, 0x0000, 0xC0F2,
             0x32A4, 0x000A, 0x0000, 0x0604, 0x005A, 0x03EC, 0x271C}},
        // d 9010: VCO-direct 9010 (code 1), core 2 u 41/120: capacitor 114, amplitude 319;
        // N 56 + 5/16.
        {"900 18.02 GHz", true, 18020, false,
            {0x00E5, 0xD448, 0x013F, 0x0840, 0x3800, 0x1C9C, 0xC8F2,
             0x32A4, 0xD180, 0x08F0, 0x0504, 0x0038, 0x43EC, 0x271C}},
        {"900 18.02 GHz tuned", true, 18020, true,
            {0x00E5, 0xD448, 0x013F, 0x0840, 0x0010, 0x0000, 0xC8F2,
             0x32A4, 0x0005, 0x0000, 0x0504, 0x0038, 0x43EC, 0x271C}},
    };
    // clang-format on
    for (const LoGolden& c : cases) {
        const std::vector<uint8_t> registers =
            c.xkd900 ? std::vector<uint8_t>{78, 20, 17, 75, 39, 38, 45, 44, 43, 42, 37, 36, 31, 0}
                     : std::vector<uint8_t>{78, 20, 17, 75, 39, 38, 44, 43, 42, 37, 36, 31, 0};
        ASSERT_EQ(c.values.size(), registers.size()) << c.what;
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < registers.size(); ++i)
            expected.push_back((uint32_t(registers[i]) << 24) | (uint32_t(c.values[i]) << 8) |
                               0x0D);
        double tuned = 0;
        EXPECT_EQ(loWords(c.mhz, c.digitalTuning, c.xkd900, &tuned), expected) << c.what;
        // Every case sits on an exact fraction: the tuned frequency is the request.
        EXPECT_DOUBLE_EQ(tuned, c.mhz) << c.what;
    }
}

TEST(XkdLoSynth, AFrequencyThatIsNoneGivesNoWords)
{
    for (double mhz : {0.0, -5.0, std::nan("")}) {
        double tuned = 1;
        EXPECT_TRUE(loWords(mhz, true, false, &tuned).empty()) << mhz;
        EXPECT_EQ(tuned, 0.0) << mhz;
    }
}

TEST(XkdSampleClock, RegistersForEveryRangeAndDenominator)
{
    const struct
    {
        double hz;
        int n;
        int a;
        int b;
        uint32_t denominator;
        uint32_t numerator;
        uint32_t integer;
    } cases[] = {
        {100e6, 6, 5, 5, 8000000, 2000000, 31}, // N 31.25
        {75e6, 3, 4, 8, 8000000, 0, 30},        // N 30
        {60e6, 0, 4, 10, 8000000, 0, 30},
        {108e6, 7, 4, 6, 8000000, 3200000, 32},             // N 32.4
        {66000003, 1, 4, 9, 8000000, 5600011, 29},          // all three distances 3
        {90000016, 5, 4, 7, 5000000, 2500028, 31},          // a multiple of 16 only
        {75e6 + 50.0 / 3, 3, 4, 8, 4800000, 32, 30},        // a multiple of 50/3, nearer 16 than 10
        {100e6 + 350.0 / 3, 6, 5, 5, 4800000, 1200175, 31}, // a multiple of 50/3, nearer 10
        {74999999.9375, 3, 4, 8, 8000000, 0, 30},           // numerator rounds up to a whole N
    };
    for (const auto& c : cases) {
        const xkd::SampleClockPlan plan = xkd::planSampleClock(c.hz);
        EXPECT_EQ(plan.rangeIndex, c.n) << c.hz;
        EXPECT_EQ(plan.preDivider, c.a) << c.hz;
        EXPECT_EQ(plan.outputDivider, c.b) << c.hz;
        EXPECT_EQ(plan.denominator, c.denominator) << c.hz;
        EXPECT_EQ(plan.numerator, c.numerator) << c.hz;
        EXPECT_EQ(plan.integerPart, c.integer) << c.hz;

        const xkd::RegisterWrite expected[] = {
            {72, uint16_t(c.b)},
            {47, uint16_t(c.a == 4 ? 0x0200 : 0x0208)},
            {34, uint16_t(c.denominator >> 16)},
            {33, uint16_t(c.denominator & 0xFFFF)},
            {32, uint16_t(c.numerator >> 16)},
            {31, uint16_t(c.numerator & 0xFFFF)},
            {30, uint16_t(c.integer)},
            {0x00, 0x0010},
        };
        for (size_t i = 0; i < plan.writes.size(); ++i) {
            EXPECT_EQ(plan.writes[i].address, expected[i].address) << c.hz << " write " << i;
            EXPECT_EQ(plan.writes[i].value, expected[i].value) << c.hz << " write " << i;
        }
    }
    EXPECT_DOUBLE_EQ(xkd::planSampleClock(100e6).ratio, 31.25);
}

TEST(XkdTrimWords, TimebaseAndHighBandFrames)
{
    EXPECT_EQ(xkd::timebaseTrimWords(42654), (std::array<uint32_t, 2>{0x3800012D, 0x18A69E2D}));
    EXPECT_EQ(xkd::timebaseTrimWords(0), (std::array<uint32_t, 2>{0x3800012D, 0x1800002D}));
    EXPECT_EQ(xkd::trimDacWord(xkd::highBandTrimCommand, 20970), 0x1951EA2Du);
    EXPECT_EQ(xkd::loRegisterWord(78, 0xBF), 0x4E00BF0Du);
}

} // namespace
