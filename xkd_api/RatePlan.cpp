#include "RatePlan.h"

#include <array>
#include <cmath>

namespace xkd {
namespace {

// One band of requested rates: rates above `above` (and up to the next band's) use these factors.
struct RateBand
{
    double above;
    int factorC;
    int factorB;
    int factorA;
};

constexpr std::array<RateBand, 12> rateBands = {{
    {22e6, 1, 1, 1},
    {12.5e6, 1, 1, 2},
    {6.25e6, 1, 1, 4},
    {3.125e6, 1, 2, 4},
    {1.5625e6, 1, 4, 4},
    {781250.0, 1, 8, 4},
    {390625.0, 2, 8, 4},
    {195312.5, 4, 8, 4},
    {97656.25, 8, 8, 4},
    {48828.125, 16, 8, 4},
    {24414.0625, 32, 8, 4},
    {slowestPlannedRate, 64, 8, 4},
}};

// Taps of a stage: 2^k + 1 with 2^k the first power of two from 4 that is not below the stage's
// bound, which is 20 per unit of factor (40 for a factor of 2 ... 1,280 for 64); an unused stage
// has factor 1, bound 20, so 33 taps.
int stageTaps(int factor)
{
    const int bound = 20 * factor;
    int power = 4;
    while (power < bound)
        power *= 2;
    return power + 1;
}

} // namespace

std::optional<RatePlan> makeRatePlan(double sampleRate)
{
    if (!std::isfinite(sampleRate))
        return std::nullopt;
    for (const RateBand& band : rateBands) {
        if (!(sampleRate > band.above))
            continue;
        RatePlan plan;
        plan.sampleRate = sampleRate;
        plan.factorA = band.factorA;
        plan.factorB = band.factorB;
        plan.factorC = band.factorC;
        plan.stageCount = (band.factorA > 1) + (band.factorB > 1) + (band.factorC > 1);
        plan.tapsA = stageTaps(band.factorA);
        plan.tapsB = stageTaps(band.factorB);
        plan.tapsC = stageTaps(band.factorC);
        plan.streamClock = sampleRate * plan.interpolation();
        plan.lowClock = plan.streamClock < lowStreamClockLimit;
        // Each used stage delays by half its taps, counted at the chain's output rate; the plan
        // without stages has no delay.
        if (plan.factorA > 1)
            plan.filterDelay += (plan.tapsA - 1) / 2;
        if (plan.factorB > 1)
            plan.filterDelay += (plan.tapsB - 1) / 2 * plan.factorA;
        if (plan.factorC > 1)
            plan.filterDelay += (plan.tapsC - 1) / 2 * plan.factorA * plan.factorB;
        return plan;
    }
    return std::nullopt;
}

} // namespace xkd
