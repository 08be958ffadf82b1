/*
 * Holds the sixteen traces of one sweep. scale and accumulate touch only traces 0-7, so summing n
 * sweeps and scaling by 1/n averages them. resize checks trace 0 for the point count, and
 * toSParams hands on traces 0-3.
 */
#include "vnacal/SweepData.h"

namespace vnacal {

void SweepData::resize(int n)
{
    n = clampedCount(n);
    if (traces[0].size() == n)
        return;
    for (Trace& trace : traces)
        trace.fill(std::complex<double>(), n);
}

void SweepData::scale(double x)
{
    for (int t = 0; t < measuredTraceCount; ++t)
        for (std::complex<double>& value : traces[t])
            value *= x;
}

void SweepData::accumulate(const SweepData& other)
{
    for (int t = 0; t < measuredTraceCount; ++t) {
        Trace& mine = traces[t];
        const Trace& theirs = other.traces[t];
        // An empty trace here never receives a sum, so resize the accumulating sweep to the point
        // count before its first accumulate.
        if (mine.isEmpty() || mine.size() != theirs.size())
            continue;
        std::complex<double>* sum = mine.data();
        for (int i = 0; i < theirs.size(); ++i)
            sum[i] += theirs[i];
    }
    for (int t = measuredTraceCount; t < traceCount; ++t)
        traces[t] = other.traces[t];
}

SParams SweepData::toSParams() const
{
    return SParams{traces[0], traces[1], traces[2], traces[3]};
}

} // namespace vnacal
