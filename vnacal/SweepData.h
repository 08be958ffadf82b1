// The raw result of one analyzer sweep: sixteen traces in the order the analyzer library returns
// them. In a two-port sweep traces 0-3 are S11, S21, S12, S22 of the main receivers and 4-7 the
// same from the high-dynamic-range receivers; traces 8-15 are kept and copied, never interpreted.
#pragma once

#include "vnacal/SParams.h"
#include "vnacal/Trace.h"

#include <array>

namespace vnacal {

struct SweepData
{
    static constexpr int traceCount = 16;
    // Traces scale() and accumulate() average; the rest are carried along.
    static constexpr int measuredTraceCount = 8;

    std::array<Trace, traceCount> traces;

    // Keeps everything when trace 0 already has n points; otherwise all traces become n zeros.
    void resize(int n);
    int points() const { return int(traces[0].size()); }
    // Traces 0-7 multiplied by x.
    void scale(double x);
    // Adds each of the other's traces 0-7 onto this one's where both have the same, non-zero
    // length; traces 8-15 become copies of the other's. With scale(1 / n) this averages n sweeps.
    void accumulate(const SweepData& other);
    // Traces 0-3, uncorrected.
    SParams toSParams() const;
};

} // namespace vnacal
