/*
 * Turns a sample clock into synthesizer settings. The clock's range picks the two dividers, which
 * with the 80 MHz reference give the ratio N. N then becomes an integer part plus a numerator over
 * a denominator chosen for the clock, and the register writes carry them all.
 */
#include "SampleClockPlan.h"

#include <cmath>
#include <iterator>

namespace xkd {
namespace {

constexpr double rangeTopsMhz[] = {65.14, 70, 74, 80, 85, 93.6, 104};
// There is one more entry here than there are range tops, so a clock at or above the last top
// takes the eighth entry.
constexpr int preDividers[] = {4, 4, 5, 4, 5, 4, 5, 4};
constexpr int outputDividers[] = {10, 9, 7, 8, 6, 7, 5, 6};
constexpr double referenceMhz = 80.0;

// Distance of x from the nearest multiple of step / scale, computed on x x scale so that the
// multiples of 50/3 Hz are exact.
double distanceFromMultiple(double x, double step, double scale)
{
    const double scaled = x * scale;
    return std::fabs(scaled - std::round(scaled / step) * step) / scale;
}

// The fractional denominator, from how near the clock lies to multiples of 10, 16 and 50/3 Hz.
uint32_t chooseDenominator(double clockHz)
{
    const double e10 = distanceFromMultiple(clockHz, 10, 1);
    const double e16 = distanceFromMultiple(clockHz, 16, 1);
    const double e50 = distanceFromMultiple(clockHz, 50, 3);
    if (e10 > e16)
        return e16 > e50 ? 4800000 : 5000000;
    return e10 > e50 ? 4800000 : 8000000;
}

} // namespace

SampleClockPlan planSampleClock(double clockHz)
{
    SampleClockPlan plan;
    const double mhz = clockHz / 1e6;
    int n = 0;
    // Finds the first range whose top lies above the clock. For 72 MHz the loop passes 65.14 and
    // 70 and stops at 74, so n = 2, giving A = 5, B = 7 and N = 5 x 7 x 72 / 80 = 31.5.
    while (n < int(std::size(rangeTopsMhz)) && !(rangeTopsMhz[n] > mhz))
        ++n;
    plan.rangeIndex = n;
    plan.preDivider = preDividers[n];
    plan.outputDivider = outputDividers[n];
    plan.ratio = plan.preDivider * plan.outputDivider * mhz / referenceMhz;
    plan.denominator = chooseDenominator(clockHz);

    const double whole = std::floor(plan.ratio);
    plan.integerPart = static_cast<uint32_t>(whole);
    // Rounds to the nearest numerator: at 72 MHz the denominator is 8,000,000, so 0.5 gives
    // 4,000,000. A fraction that rounds up to the denominator carries into the integer part
    // instead.
    const double numerator = std::floor(plan.denominator * (plan.ratio - whole) + 0.5);
    if (numerator >= plan.denominator) {
        plan.numerator = 0;
        plan.integerPart += 1;
    } else {
        plan.numerator = static_cast<uint32_t>(numerator);
    }

    auto low = [](uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); };
    auto high = [](uint32_t v) { return static_cast<uint16_t>(v >> 16); };
    plan.writes = {{
        {72, static_cast<uint16_t>(plan.outputDivider)},
        {47, static_cast<uint16_t>(plan.preDivider == 4 ? 0x0200 : 0x0208)},
        {34, high(plan.denominator)},
        {33, low(plan.denominator)},
        {32, high(plan.numerator)},
        {31, low(plan.numerator)},
        {30, static_cast<uint16_t>(plan.integerPart)},
        {0x00, 0x0010},
    }};
    return plan;
}

} // namespace xkd
