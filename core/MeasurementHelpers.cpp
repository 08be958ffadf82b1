/*
 * Numeric helpers for measurement code: dB and linear conversion, checks that turn unusable
 * readings into kFailedReading, rounding, clamping, sort comparators, two reads of a dB trace by
 * bin, and a loader of interleaved 16-bit I/Q files. Both trace reads turn frequency positions
 * into bin indices through toIndex, whose bound keeps the index arithmetic that follows inside
 * long long.
 */
#include "core/MeasurementHelpers.h"

#include "core/Paths.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Far below the long long limit of about 9.2e18, so adding a few such indices cannot overflow.
constexpr double kIndexLimit = 1e15;

// A bin position truncated toward zero, or false when it lies beyond any trace (or is not a
// number), so that no later sum or comparison can overflow.
bool toIndex(double v, long long& index)
{
    // Written as a negated comparison so that NaN is rejected as well.
    if (!(std::fabs(v) < kIndexLimit))
        return false;
    index = static_cast<long long>(std::trunc(v));
    return true;
}

} // namespace

double dbToLinear(double x)
{
    return std::pow(10.0, x / 10.0);
}

double linearToDb(double x)
{
    return 10.0 * std::log10(x);
}

bool isLevelReading(double dbm)
{
    return std::isfinite(dbm) && dbm > -1000.0 && dbm < 1000.0;
}

double readingOrFailed(double value, bool measured)
{
    return measured && std::isfinite(value) ? value : kFailedReading;
}

double levelOrFailed(double dbm)
{
    return readingOrFailed(dbm, isLevelReading(dbm));
}

double levelDifference(double a, double b)
{
    return readingOrFailed(a - b, isLevelReading(a) && isLevelReading(b));
}

bool withinTolerance(double a, double b, double tolerance)
{
    // Strict: a difference equal to the tolerance fails, and NaN on either side fails.
    return tolerance > std::fabs(a - b);
}

// Worked: 1.234 gives 1.239·100 = 123.9, truncated to 123, so 1.23; −0.004 gives −0.9, truncated
// to −0.0, returned as +0.
double roundToHundredths(double x)
{
    // Half away from zero on both sides, without passing through a 32-bit integer.
    const double shifted = (x >= 0.0 ? x + 0.005 : x - 0.005) * 100.0;
    const double rounded = std::trunc(shifted) / 100.0;
    // A small negative value rounds to +0, which prints as "0.00", not "-0.00".
    return rounded == 0.0 ? 0.0 : rounded;
}

void clampInt(int& value, int lo, int hi)
{
    if (value < lo)
        value = lo;
    if (value > hi)
        value = hi;
}

bool levelLess(const LevelPoint& a, const LevelPoint& b)
{
    return a.second < b.second;
}

int compareDoubles(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (x > y)
        return 1;
    if (x < y)
        return -1;
    return 0;
}

// Band width is 4 below an offset of 100, 1% from 1e6 and 10% between; offset 1000 with binSize 10
// gives width 100, so 10 bins starting 95 bins after the carrier, averaged as linear power.
double bandPowerDb(const double* trace, int count, int carrierIndex, double offset, double binSize)
{
    constexpr double kEmpty = -std::numeric_limits<double>::infinity();
    if (trace == nullptr || count <= 0 || !(binSize > 0.0) || !std::isfinite(offset))
        return kEmpty;

    double width = 0.1 * offset;
    if (offset < 100.0)
        width = 4.0;
    else if (offset >= 1000000.0)
        width = 0.01 * offset;

    long long offsetBins = 0;
    long long halfBins = 0;
    long long nBins = 0;
    if (!toIndex(offset / binSize, offsetBins) || !toIndex(width * 0.5 / binSize, halfBins) ||
        !toIndex(width / binSize, nBins) || nBins < 1)
        return kEmpty;

    const long long start = carrierIndex + offsetBins - halfBins;
    long long lo = std::max<long long>(start, 0);
    lo = std::min<long long>(lo, count - 1);
    long long hi = std::max<long long>(start + nBins, 0);
    hi = std::min<long long>(hi, count);
    if (hi - lo < 1)
        return kEmpty;

    double sum = 0.0;
    for (long long i = lo; i < hi; ++i)
        sum += std::pow(10.0, trace[i] / 10.0);
    // The full band's bin count, also when the band was clipped at an end of the trace.
    return 10.0 * std::log10(sum / static_cast<double>(nBins));
}

// Start 0, binSize 1000, centre 10000 and span 4000 give bins 8 to 12 inclusive; a window reaching
// past either end returns −1, and a null trace returns the −500 floor.
double traceMaxInWindow(const double* trace, int count, double startFrequency, double binSize,
                        double centreFrequency, double span)
{
    constexpr double kOutside = -1.0;
    if (!(binSize > 0.0) || !std::isfinite(binSize))
        return kOutside;
    long long lo = 0;
    long long hi = 0;
    if (!toIndex((centreFrequency - span / 2.0 - startFrequency) / binSize, lo) ||
        !toIndex((centreFrequency + span / 2.0 - startFrequency) / binSize, hi))
        return kOutside;
    if (lo < 0 || hi > static_cast<long long>(count) - 1)
        return kOutside;

    float runningMax = -500.0f;
    if (trace != nullptr) {
        for (long long i = lo; i <= hi; ++i) {
            if (trace[i] > runningMax)
                runningMax = static_cast<float>(trace[i]);
        }
    }
    return runningMax;
}

bool loadIqWaveform(const QString& resourcePath, std::vector<IqSample>& iq, double scale)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size % 4 != 0)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < size)
        return false;

    const size_t n = static_cast<size_t>(size / 4);
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
    const float factor = static_cast<float>(scale);
    auto valueAt = [raw](size_t k) {
        const auto v = static_cast<int16_t>(static_cast<uint16_t>(raw[2 * k]) |
                                            static_cast<uint16_t>(raw[2 * k + 1]) << 8);
        return static_cast<float>(v) * (1.0f / 32768.0f);
    };
    std::vector<IqSample> samples(n);
    for (size_t s = 0; s < n; ++s)
        samples[s] = IqSample(valueAt(2 * s) * factor, valueAt(2 * s + 1) * factor);
    iq = std::move(samples);
    return true;
}

QString appDataFolder()
{
    return Paths::appDataFolder();
}
