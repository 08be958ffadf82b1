/*
 * Turns an LO frequency into synthesizer register words in fixed steps. Each step reads what the
 * earlier steps set: the band class and target, then the division that puts the VCO at 7.5 GHz or
 * above, then the core with codes interpolated across its range, then the integer and fractional
 * parts of VCO / 160 MHz. planLoSynth runs these steps in order and works out the frequency
 * actually synthesized. loSynthWords packs the plan into register words.
 */
#include "LoSynthWords.h"

#include "RegisterWords.h"

#include <algorithm>
#include <cmath>

namespace xkd {
namespace {

constexpr std::array<VcoCore, 7> vcoCoreTable = {{
    {7500, 8600, 164, 12, 299, 240},
    {8600, 9800, 165, 16, 356, 247},
    {9800, 10800, 158, 19, 324, 224},
    {10800, 11960, 140, 0, 383, 244},
    {11960, 12900, 183, 36, 205, 146},
    {12900, 13900, 155, 6, 242, 163},
    {13900, 15000, 175, 19, 323, 244},
}};

constexpr double phaseDetectorMhz = 160.0;
constexpr uint32_t fineDenominator = 480000000;
constexpr int firstCoarseDenominator = 13;

// The coarse denominator 13..limit that leaves the smallest fractional error per step; the
// first of equal ones wins.
uint32_t coarseDenominator(double fraction, int limit)
{
    // The error per step is the distance of j x fraction from an integer, divided by j. For a
    // fraction of 0.25, denominators 13..15 leave an error and 16 leaves none, so 16 is chosen.
    int best = firstCoarseDenominator;
    double bestError = HUGE_VAL;
    for (int j = firstCoarseDenominator; j <= limit; ++j) {
        const double scaled = j * fraction;
        const double error = std::fabs(scaled - std::round(scaled)) / j;
        if (error < bestError) {
            bestError = error;
            best = j;
        }
    }
    return static_cast<uint32_t>(best);
}

void chooseOutputClass(LoSynthPlan& plan, double f, bool xkd900)
{
    // On the XKD80A, 1000 MHz is not direct, so it gets class 0 with a target of 2000 MHz; 800 MHz
    // gets class 1 with a target of 800 MHz.
    const bool direct = (f > 700 && f <= 940) || f > 2200;
    if (!xkd900) {
        plan.outputClass = direct ? 1 : 0;
        plan.targetMhz = direct ? f : 2 * f;
    } else if (f > 6000) {
        plan.outputClass = 3;
        plan.targetMhz = f > 14000 ? f / 2 : f; // a doubler follows above 14 GHz
    } else {
        plan.outputClass = direct ? 2 : 1;
        plan.targetMhz = direct ? f : 2 * f;
    }
}

void setDivider(LoSynthPlan& plan, int code, int division)
{
    plan.dividerCode = code;
    plan.division = division;
    plan.vcoMhz = division * plan.targetMhz;
}

void chooseDivider(LoSynthPlan& plan, bool xkd900)
{
    const double d = plan.targetMhz;
    if (xkd900 && plan.outputClass == 3) {
        plan.vcoDirect = d >= 7500;
        setDivider(plan, plan.vcoDirect ? 1 : 0, plan.vcoDirect ? 1 : 2);
    } else if (d >= 3750) {
        setDivider(plan, 0, 2);
    } else if (d >= 1875) {
        setDivider(plan, 1, 4);
    } else if (d > 1400) {
        setDivider(plan, 2, 6);
    } else {
        setDivider(plan, 3, 8);
        // For a target of 400 MHz, code 3 and division 8 give 3200 MHz. Doubling gives 6400 MHz
        // with division 16 and code 5. The factor 1.5 then gives 9600 MHz with division 24 and
        // code 6.
        while (plan.vcoMhz < 5000) {
            plan.vcoMhz *= 2;
            plan.division *= 2;
            plan.dividerCode += 2;
        }
        if (plan.vcoMhz < 7500) {
            plan.vcoMhz *= 1.5;
            plan.division = plan.division * 3 / 2;
            plan.dividerCode += 1;
        }
    }
    // The divider's register skips code 10: codes above 9 are written one up.
    plan.writtenDividerCode = plan.dividerCode > 9 ? plan.dividerCode + 1 : plan.dividerCode;
}

void chooseCore(LoSynthPlan& plan)
{
    const double h = plan.vcoMhz;
    int index = 0;
    // Picks the last core whose low edge is at or below the VCO frequency; anything below the
    // second core's edge uses the first core.
    while (index + 1 < int(vcoCoreTable.size()) && vcoCoreTable[index + 1].lowMhz <= h)
        ++index;
    const VcoCore& core = vcoCoreTable[index];
    // u runs from 0 to 1 across the core; both codes move linearly from their start value to their
    // end value and round half up.
    const double u = (h - core.lowMhz) / (core.highMhz - core.lowMhz);
    plan.core = index + 1;
    plan.capacitorCode = static_cast<int>(
        std::floor(core.capacitorStart + 0.5 - (core.capacitorStart - core.capacitorEnd) * u));
    plan.amplitudeCode = static_cast<int>(
        std::floor((core.amplitudeEnd - core.amplitudeStart) * u + core.amplitudeStart + 0.5));
}

void chooseFraction(LoSynthPlan& plan, double f, bool digitalTuning)
{
    const double h = plan.vcoMhz;
    // For a VCO of 8050 MHz the integer part is 50, which leaves 50 MHz, a fraction of 0.3125.
    const int n0 = static_cast<int>(std::floor(h / phaseDetectorMhz));
    if (digitalTuning) {
        const int limit = f > 14000 ? 160 : f > 6000 ? 80 : plan.division <= 3 ? 25 : 40;
        plan.denominator = coarseDenominator(h / phaseDetectorMhz - n0, limit);
    } else {
        plan.denominator = fineDenominator;
    }
    // For 8050 MHz, 0.3125 is met exactly at denominator 16, giving numerator 5; with the fine
    // denominator the numerator is 150000000.
    const double e =
        std::floor((h - phaseDetectorMhz * n0) * plan.denominator / phaseDetectorMhz + 0.5);
    // Rounding can reach the denominator; that is then carried into the integer part with a zero
    // numerator.
    if (e >= plan.denominator) {
        plan.numerator = 0;
        plan.integerPart = n0 + 1;
    } else {
        plan.numerator = static_cast<uint32_t>(e);
        plan.integerPart = n0;
    }
    // Half rounds away from zero: the VCO at half the request still divides by one.
    plan.outputDivision = static_cast<int>(std::max(1L, std::lround(h / f)));
}

} // namespace

const std::array<VcoCore, 7>& vcoCores()
{
    return vcoCoreTable;
}

LoSynthPlan planLoSynth(double f, bool digitalTuning, bool xkd900)
{
    LoSynthPlan plan;
    // No LO below its range on the XKD900A, and nothing to tune for a frequency that is none.
    if (!(f > 0.0) || !std::isfinite(f) || (xkd900 && f <= 17.5))
        return plan;
    plan.hasWords = true;
    chooseOutputClass(plan, f, xkd900);
    chooseDivider(plan, xkd900);
    chooseCore(plan);
    chooseFraction(plan, f, digitalTuning);

    plan.synthesizedMhz = f;
    // Example, XKD80A at 1000 MHz: the target is 2000 MHz, the VCO 8000 MHz = 50 x 160 and the
    // output division 8, so exactly 1000 MHz is reported.
    if (digitalTuning) {
        const double vco =
            (double(plan.numerator) / plan.denominator + plan.integerPart) * phaseDetectorMhz;
        plan.synthesizedMhz = vco / plan.outputDivision;
        // Only a VCO running at half the request is doubled into the output: below 15 GHz the
        // high band's VCO already runs at the output frequency.
        if (xkd900 && f > 14000 && plan.vcoDirect)
            plan.synthesizedMhz *= 2;
    }
    return plan;
}

void loSynthWords(int& count, uint32_t* words, double& frequencyMhz, bool digitalTuning,
                  bool xkd900)
{
    const LoSynthPlan plan = planLoSynth(frequencyMhz, digitalTuning, xkd900);
    frequencyMhz = plan.synthesizedMhz;
    if (!plan.hasWords)
        return;

    const bool upperClass = plan.outputClass != 0;
    const double d = plan.targetMhz;
    uint16_t register44 = 0;
    if (xkd900)
        register44 = plan.outputClass == 3 ? 0x32A4 : 0x0064;
    else if (d > 4380 || d <= 3400)
        register44 = upperClass ? 0x32A4 : 0x3264;
    else
        register44 = upperClass ? 0x0FA4 : 0x0F64;

    // Each word goes to words[count], so the caller's array needs room for maxLoSynthWords more.
    auto put = [&](uint8_t address, uint32_t value) {
        words[count++] = loRegisterWord(address, static_cast<uint16_t>(value));
    };
    put(78, (uint32_t(plan.capacitorCode) << 1) | 1u);
    put(20, 0xC448u + (uint32_t(plan.core) << 11));
    put(17, uint32_t(plan.amplitudeCode));
    put(75, 0x0800u + (uint32_t(plan.writtenDividerCode) << 6));
    // A coarse denominator is at most 160 and fits the 16-bit value; without digital tuning, fixed
    // values are written to registers 39 and 38 instead.
    put(39, digitalTuning ? plan.denominator : 0x3800u);
    put(38, digitalTuning ? 0u : 0x1C9Cu);
    if (xkd900)
        put(45, plan.vcoDirect ? 0xC8F2u : 0xC0F2u);
    put(44, register44);
    // The low half goes to register 43 and the high half to register 42, since a fine numerator
    // can exceed 16 bits.
    put(43, plan.numerator & 0xFFFFu);
    put(42, plan.numerator >> 16);
    put(37, plan.vcoMhz < 10000 ? 0x0504u : 0x0604u);
    put(36, uint32_t(plan.integerPart));
    put(31, plan.writtenDividerCode != 0 ? 0x43ECu : 0x03ECu);
    put(0, 0x271Cu);
}

} // namespace xkd
