// How the sample-clock synthesizer (80 MHz reference) is programmed for a sample clock.
#pragma once

#include "RegisterWords.h"

#include <array>
#include <cstdint>

namespace xkd {

struct SampleClockPlan
{
    int rangeIndex = 0;    // n: which of the eight clock ranges holds the clock
    int preDivider = 0;    // A
    int outputDivider = 0; // B
    double ratio = 0.0;    // N = A x B x clock / 80 MHz
    uint32_t denominator = 0;
    uint32_t numerator = 0;
    uint32_t integerPart = 0;
    // The register writes in the order they are sent, each followed by a 10 ms wait.
    std::array<RegisterWrite, 8> writes{};
};

SampleClockPlan planSampleClock(double clockHz);

} // namespace xkd
