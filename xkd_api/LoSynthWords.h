// The LO synthesizer's register words: a fractional-N loop at a 160 MHz phase detector, a
// seven-core VCO, output dividers, and optional coarse denominators whose residual the
// processing thread shifts digitally.
#pragma once

#include <array>
#include <cstdint>

namespace xkd {

// One VCO core: its range and the capacitor and amplitude codes at both ends of it.
struct VcoCore
{
    double lowMhz;
    double highMhz;
    int capacitorStart;
    int capacitorEnd;
    int amplitudeStart;
    int amplitudeEnd;
};

const std::array<VcoCore, 7>& vcoCores(); // cores 1..7 at indices 0..6

// Every quantity of one LO setting.
struct LoSynthPlan
{
    bool hasWords = false;  // no LO at all on the XKD900A up to 17.5 MHz
    int outputClass = 0;    // c: XKD80A 0 (LO at twice the output) or 1; XKD900A the band class
    double targetMhz = 0.0; // d
    int dividerCode = 0;    // g as computed; the word carries the written code
    int writtenDividerCode = 0;
    int division = 0;       // k
    double vcoMhz = 0.0;    // h
    bool vcoDirect = false; // XKD900A high band: the VCO itself feeds the output stage
    int core = 0;           // 1..7
    int capacitorCode = 0;
    int amplitudeCode = 0;
    uint32_t denominator = 0; // C
    uint32_t numerator = 0;
    int integerPart = 0;    // N
    int outputDivision = 1; // w
    // The frequency to report back: with digital tuning what the LO really puts out for the
    // request, without it the request itself; 0 where there is no LO, so that a digital shift
    // carries the whole output frequency.
    double synthesizedMhz = 0.0;
};

LoSynthPlan planLoSynth(double frequencyMhz, bool digitalTuning, bool xkd900);

// Appends the LO words (13 for the XKD80A, 14 for the XKD900A, none without an LO) to
// words[count..], advancing count, and replaces frequencyMhz by the plan's synthesizedMhz.
constexpr int maxLoSynthWords = 14;
void loSynthWords(int& count, uint32_t* words, double& frequencyMhz, bool digitalTuning,
                  bool xkd900);

} // namespace xkd
