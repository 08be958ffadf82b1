/*
 * Packs a FrontEndState, with gain and step clamped to 0..2 and 0..15, into control words: shared
 * bits from commonBits, the output code at bit 8, a band code by frequency at bit 12 and the
 * attenuator at bit 24. The XKD80A gets one word with bits 16 to 20 set from gain, RF switch and
 * the direct-LO ranges. On the XKD900A the band class picks the attenuator and amplifier codes,
 * the output and amplifier bits and the prefix words.
 */
#include "ControlWords.h"

#include "RegisterWords.h"

#include <algorithm>

namespace xkd {
namespace {

// A code chosen by the first threshold the frequency lies above.
struct BandCode
{
    double aboveMhz;
    uint32_t code;
};

constexpr BandCode xkd80BandFilters[] = {
    {5000, 0x8}, {3500, 0x6}, {2900, 0xA}, {1700, 0xE}, {940, 0x2},
    {700, 0xC},  {340, 0x4},  {180, 0x9},  {110, 0x1},  {80, 0x5},
};
constexpr uint32_t xkd80LowestFilter = 0xD;

constexpr BandCode xkd900BandCodes[] = {
    {14000, 0xF}, {8000, 0xD}, {6000, 0xE}, {5000, 0x6}, {3500, 0x7}, {2900, 0x8}, {1700, 0x9},
    {940, 0xA},   {700, 0xB},  {340, 0x5},  {180, 0x4},  {110, 0x3},  {80, 0x2},   {17.5, 0x1},
};
constexpr uint32_t xkd900LowestBand = 0x0;

// XKD900A output codes of band class 3 by gain code 0..3.
constexpr uint32_t xkd900HighBandOutputCodes[] = {12, 6, 5, 7};

constexpr uint32_t rfOffOutputCode = 12;
constexpr uint32_t controlOpcode = 0x2F;

// Takes the first row whose threshold lies strictly below the frequency, so rows run high to low:
// 1000 MHz in the XKD80A table stops at 940 and gives 0x2, exactly 940 MHz falls to 700 and 0xC,
// and anything at or below the last threshold gets the lowest code.
template <size_t N> uint32_t bandCode(const BandCode (&table)[N], double mhz, uint32_t lowest)
{
    for (const BandCode& row : table) {
        if (mhz > row.aboveMhz)
            return row.code;
    }
    return lowest;
}

constexpr uint32_t bit(int n)
{
    return uint32_t{1} << n;
}

int heldGain(const FrontEndState& state)
{
    return std::clamp(state.gainIndex, 0, 2);
}

int heldStep(const FrontEndState& state)
{
    return std::clamp(state.attenuatorStep, 0, 15);
}

// Bits every control word shares: opcode, reference, the two fixed bits and the clock flag.
uint32_t commonBits(const FrontEndState& state)
{
    uint32_t word = controlOpcode | bit(22) | bit(23);
    if (state.reference == 0)
        word |= bit(21);
    if (state.lowClock)
        word |= bit(28);
    return word;
}

// Attenuator field and gain code of the XKD900A: classes 0 and 3 spread the 2 x 11 + 15 steps
// of gain and attenuator over their own amplifier codes.
struct Xkd900Gain
{
    int attenuator;
    int gainCode;
};

Xkd900Gain xkd900Gain(int bandClass, int gain, int step)
{
    if (bandClass == 1 || bandClass == 2)
        return {step, gain};
    // x runs from 0 (gain 2, step 0) to 37 (gain 0, step 15). Class 0 example: x 5 gives
    // attenuator 7, code 1; x 37 gives min(27, 15) = 15, code 0. Class 3 splits x at 9, 19 and 28:
    // x 5 gives attenuator 5, code 3, and x 37 gives 9, code 0.
    const int x = (2 - gain) * 11 + step;
    if (bandClass == 0)
        return x < 14 ? Xkd900Gain{x + 2, 1} : Xkd900Gain{std::min(x - 10, 15), 0};
    if (x <= 9)
        return {x, 3};
    if (x <= 19)
        return {x - 10, 2};
    if (x <= 28)
        return {x - 19, 1};
    return {std::min(x - 28, 9), 0};
}

uint32_t xkd900OutputCode(int bandClass, int gainCode, double mhz)
{
    switch (bandClass) {
    case 0:
        return gainCode == 0 ? 1 : 0;
    case 3:
        return xkd900HighBandOutputCodes[gainCode];
    default:
        if (gainCode == 2)
            return mhz > 700 ? 11 : 1;
        return gainCode == 0 ? 4 : 14;
    }
}

uint32_t xkd900AmplifierBits(int bandClass, int gainCode, double mhz)
{
    if (bandClass == 3)
        return gainCode == 3 ? 3 : 0;
    if (bandClass != 0 && gainCode > 1)
        return mhz > 700 ? 2 : 1;
    return 0;
}

} // namespace

uint32_t controlWord(const FrontEndState& state)
{
    const double mhz = state.frequencyHz / 1e6;
    const int gain = heldGain(state);
    const bool rfOn = !state.rfOff;
    // P: the LO runs at the output frequency, not at twice it.
    const bool direct = mhz > 2200 || (mhz > 700 && mhz <= 940);
    const bool amplified = gain >= 1 && mhz > 940;

    uint32_t output = rfOffOutputCode;
    if (rfOn)
        output = gain == 0 ? 4 : gain == 1 ? 14 : (mhz > 940 ? 11 : 1);

    uint32_t word = commonBits(state) | (output << 8) |
                    (bandCode(xkd80BandFilters, mhz, xkd80LowestFilter) << 12) |
                    (uint32_t(heldStep(state)) << 24);
    // Example: 1000 MHz at gain 2 is amplified and not direct, so the word gets output 11, filter
    // 0x2 and bits 16, 17, 19 and 20.
    if (gain == 0 || amplified || !rfOn)
        word |= bit(16);
    if (amplified && rfOn)
        word |= bit(17);
    if (direct && rfOn)
        word |= bit(18);
    if (!direct && rfOn)
        word |= bit(19);
    if (!direct)
        word |= bit(20);
    return word;
}

int xkd900BandClass(double mhz)
{
    if (mhz <= 17.5)
        return 0;
    if (mhz > 6000)
        return 3;
    if ((mhz > 700 && mhz <= 940) || mhz > 2200)
        return 2;
    return 1;
}

void controlWordsXkd900(int& count, uint32_t* words, const FrontEndState& state)
{
    const double mhz = state.frequencyHz / 1e6;
    const int bandClass = xkd900BandClass(mhz);
    const Xkd900Gain gain = xkd900Gain(bandClass, heldGain(state), heldStep(state));

    uint32_t word = commonBits(state) | (bandCode(xkd900BandCodes, mhz, xkd900LowestBand) << 12) |
                    (uint32_t(gain.attenuator) << 24);
    if (state.rfOff) {
        word |= (rfOffOutputCode << 8) | bit(16);
    } else {
        word |= (xkd900OutputCode(bandClass, gain.gainCode, mhz) << 8) |
                (uint32_t(bandClass) << 16) |
                (xkd900AmplifierBits(bandClass, gain.gainCode, mhz) << 18);
    }

    switch (bandClass) {
    case 0:
        words[count++] = (uint32_t(gain.attenuator) << 9) + 0x4D;
        words[count++] = 0x0600005D;
        break;
    case 3: {
        words[count++] = mhz > 14000 ? 0x0602B65D : 0x0602AE5D;
        // Floored at 20970, which the class-3 attenuator maximum of 9 reaches exactly: 57672 -
        // 4078 * 9 = 20970.
        const int trim = std::max(57672 - 4078 * gain.attenuator, 20970);
        words[count++] = trimDacWord(highBandTrimCommand, static_cast<uint16_t>(trim));
        break;
    }
    default:
        words[count++] = 0x0600005D;
        break;
    }
    // The control word is appended last, after the class's one or two prefix words.
    words[count++] = word;
}

void appendControlWords(int& count, uint32_t* words, const FrontEndState& state, bool xkd900)
{
    if (xkd900)
        controlWordsXkd900(count, words, state);
    else
        words[count++] = controlWord(state);
}

} // namespace xkd
