// How a requested I/Q sample rate reaches the converters' stream clock (22 to 54 MHz): up to
// three interpolation stages, applied in the order C, B, A.
#pragma once

#include <optional>

namespace xkd {

// Slowest rate the converters are fed from: rates at or below it have no plan.
constexpr double slowestPlannedRate = 12207.03125;

// The stream clock at and above which the sample clock runs at twice, not three times, it.
constexpr double lowStreamClockLimit = 34e6;

struct RatePlan
{
    double sampleRate = 0.0;  // requested, samples/s
    double streamClock = 0.0; // Hz: sampleRate x fA x fB x fC
    int stageCount = 0;       // 0..3
    int factorA = 1;          // 1 when the stage is not used
    int factorB = 1;
    int factorC = 1;
    int tapsA = 33;
    int tapsB = 33;
    int tapsC = 33;
    bool lowClock = false; // stream clock below lowStreamClockLimit
    int filterDelay = 0;   // group delay of the whole chain, in output samples

    int interpolation() const { return factorA * factorB * factorC; }
    // The sample clock the synthesizer is programmed for.
    double sampleClock() const { return streamClock * (lowClock ? 3.0 : 2.0); }
};

// The plan of a requested rate; none at or below slowestPlannedRate (and none for a rate that is
// not a finite number).
std::optional<RatePlan> makeRatePlan(double sampleRate);

} // namespace xkd
