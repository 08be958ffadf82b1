/*
 * 228: Example with a 10 kHz bin, start 999.9 MHz, centre 1 GHz and width 100 kHz: firstBin =
 * trunc(50 kHz / 10 kHz) = 5 and bins = 10. Bins 5 to 14 are summed in linear power, so bin 15 is
 * left out.
 */
#include "XkdTraceMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>

double channelPowerDb(const Trace& trace, double bandwidthRatio, double centreHz, double widthHz)
{
    const long long n = trace.size();
    const double bin = trace.binSize();
    if (n == 0 || !(bin > 0.0) || !(bandwidthRatio > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double firstBin = std::trunc((centreHz - widthHz / 2.0 - trace.startFrequency()) / bin);
    const double bins = std::trunc(widthHz / bin);
    // Catches infinities and NaN from extreme frequencies before they are clamped and cast to
    // integers.
    if (!std::isfinite(firstBin) || !std::isfinite(bins))
        return std::numeric_limits<double>::quiet_NaN();
    // A channel that ends before the trace starts holds none of its bins.
    if (firstBin + bins <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    const auto first = static_cast<long long>(std::clamp(firstBin, 0.0, double(n - 1)));
    // The end is clamped to n - 1, not n, so the trace's last bin is never summed.
    const auto last = static_cast<long long>(std::clamp(double(first) + bins, 0.0, double(n - 1)));
    if (last <= first)
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (long long k = first; k < last; ++k)
        sum += std::pow(10.0, trace.max[static_cast<size_t>(k)] / 10.0);
    return 10.0 * std::log10(sum / bandwidthRatio);
}

namespace {

// The window [first, first + count) clamped to [0, n): {from, to}, to <= from when empty.
std::pair<long long, long long> clampedWindow(long long n, long long first, long long count)
{
    const long long from = std::clamp(first, 0LL, n);
    // A count of zero or less gives to == from, an empty window.
    const long long to = std::clamp(count > 0 ? first + count : first, 0LL, n);
    return {from, to};
}

} // namespace

double windowMax(const Trace& trace, long long first, long long count)
{
    const auto [from, to] = clampedWindow(trace.size(), first, count);
    double highest = Trace::kNoLevel;
    bool any = false;
    for (long long k = from; k < to; ++k) {
        const double v = trace.max[static_cast<size_t>(k)];
        // A NaN level is taken and ends the scan, so any NaN in the window makes the result NaN.
        // Otherwise the first bin is taken unconditionally, then only strictly higher levels
        // replace it.
        if (!any || v > highest || std::isnan(v))
            highest = v;
        any = true;
        if (std::isnan(v))
            break;
    }
    return highest;
}

void blankWindow(Trace& trace, long long first, long long count, double level)
{
    const auto [from, to] = clampedWindow(trace.size(), first, count);
    // The window's end bin, inclusive, at least one bin after its start.
    if (to - 1 <= from)
        return;
    std::fill(trace.max.begin() + from, trace.max.begin() + to, level);
}

long long highestBin(const Trace& trace, long long end)
{
    end = std::clamp(end, 0LL, static_cast<long long>(trace.size()));
    long long best = -1;
    for (long long k = 0; k < end; ++k) {
        const double v = trace.max[static_cast<size_t>(k)];
        // NaN levels are skipped, and a strictly greater test keeps the earliest of equal maxima.
        if (!std::isnan(v) && (best < 0 || v > trace.max[static_cast<size_t>(best)]))
            best = k;
    }
    return best;
}
