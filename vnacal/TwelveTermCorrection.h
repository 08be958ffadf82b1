// The per-point arithmetic of the twelve-term correction of one receiver set.
#pragma once

#include "vnacal/SParams.h"
#include "vnacal/Trace.h"

#include <array>

namespace vnacal {

struct ZeroDivisors
{
    int count = 0;  // points whose correction divided by 0; they are NaN
    int first = -1; // the first such point
};

// Corrects points [start, start + count) of the raw traces S11, S21, S12, S22 with the twelve
// terms EDF ... EXR into `corrected` (count points each); every trace holds at least start + count
// points. A divisor of exactly 0 makes its point NaN, and only that point.
ZeroDivisors correctTwelveTerms(const std::array<Trace, 12>& terms,
                                const std::array<const Trace*, 4>& measured, int start, int count,
                                const std::array<std::complex<double>*, 4>& corrected);
// All points of the raw traces into `out`, whose traces are resized (their storage is reused).
ZeroDivisors correctTwelveTerms(const std::array<Trace, 12>& terms,
                                const std::array<const Trace*, 4>& measured, SParams& out);

} // namespace vnacal
