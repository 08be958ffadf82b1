/*
 * Measures phase noise at a 1 GHz carrier from a single 200 kHz-span analyzer trace at 10 Hz
 * resolution. The highest bin is taken as the carrier. For each of 10 kHz and 100 kHz offset,
 * windowNoise averages the bins of a window a tenth of the offset wide and scales the result to 1
 * Hz. Each point is noise minus carrier in dBc, judged below limit 0. A point fails when the
 * carrier or its window gave no reading.
 */
#include "suites/generators/XkdPhaseNoiseTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/XKDDevice.h"
#include "suites/analyzers/SharedReports.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double kXkdPhaseNoiseCarrierHz = 1e9;
constexpr double kXkdPhaseNoiseRbwHz = 10.0;
const XkdSweep kXkdPhaseNoiseSweep{kXkdPhaseNoiseCarrierHz, 200e3, kXkdPhaseNoiseRbwHz,
                                   kXkdPhaseNoiseRbwHz, 0.0};
constexpr double kXkdPhaseNoiseOffsetsHz[] = {10e3, 100e3};

} // namespace

XkdPhaseNoiseTest::XkdPhaseNoiseTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                     const char* className)
    : XkdGeneratorTest(bench, prefs, results, className, XkdKind::PhaseNoise)
{
}

double XkdPhaseNoiseTest::windowNoise(const double* levels, int n, double binSizeHz, int carrierBin,
                                      double offsetHz)
{
    if (n == 0 || !(binSizeHz > 0.0))
        return NAN;
    const double width = 0.1 * offsetHz;
    // start centres the window on the offset's bin. With 200 Hz bins, carrier bin 500 and a 10 kHz
    // offset, the width is 1 kHz, start is 50 + 500 - 2 = 548 and k = 5.
    const long start = long(std::trunc(offsetHz / binSizeHz)) + carrierBin -
                       long(std::trunc(width * 0.5 / binSizeHz));
    const long k = long(std::trunc(width / binSizeHz));
    // The window may run past the trace's end: only the bins inside it count, and the mean is
    // over those.
    const long first = std::max(0L, std::min(start, long(n - 1)));
    // first is clamped into the trace and last is exclusive, so the example sums bins 548 .. 552.
    // A start at or past the last bin makes last <= first and yields NaN.
    const long last = std::min(start + k, long(n - 1));
    if (k <= 0 || last <= first)
        return NAN;
    double sum = 0.0;
    for (long i = first; i < last; ++i)
        sum += dbToLinear(levels[size_t(i)]);
    // The mean is taken in linear power and converted back to dB. Subtracting the RBW in dB then
    // turns the 10 Hz-bandwidth level into a per-Hz level.
    return linearToDb(sum / double(last - first)) - linearToDb(kXkdPhaseNoiseRbwHz);
}

void XkdPhaseNoiseTest::run()
{
    RizovOziData& record = stageRecord();
    generator().recal();
    generator().recal();
    generator().outputCw(kXkdPhaseNoiseCarrierHz, 0.0);
    sweepTrace(kXkdPhaseNoiseSweep);
    generator().abort();

    const Trace& trace = analyzer().lastTrace();
    const Trace::Values& levels = trace.max;
    const auto peak = std::max_element(levels.begin(), levels.end());
    // An empty trace has no peak, so the carrier becomes no level at bin 0. windowNoise then also
    // returns NaN, and both points fail through measured.
    const double carrier = peak != levels.end() ? *peak : Trace::kNoLevel;
    const int carrierBin = peak != levels.end() ? int(peak - levels.begin()) : 0;

    const double limit = limits.value(0);
    QVector<TestPoint> points;
    for (size_t j = 0; j < std::size(kXkdPhaseNoiseOffsetsHz); ++j) {
        const double offset = kXkdPhaseNoiseOffsetsHz[j];
        const double window =
            windowNoise(levels.data(), trace.size(), trace.binSize(), carrierBin, offset);
        // No carrier or no bin in the window: nothing was measured.
        const bool measured = isLevelReading(carrier) && std::isfinite(window);
        const double noise = readingOrFailed(window);
        // noise - carrier is kept only when measured. Otherwise the failed-reading value replaces
        // it.
        const double value = readingOrFailed(noise - carrier, measured);
        TestPoint point = below(offset, limit, value);
        point.pass = point.pass && measured;
        emit addText(QString::asprintf("Peak %.2f dBm, %.0fk Offset %.2f, Delta %.2f, %s",
                                       levelOrFailed(carrier), offset / 1000.0, noise, value,
                                       verdict(point.pass)));
        // Each offset is stored as the point's frequency and in record slot 0 or 2.
        record.setValues(XKDSection::PhaseNoise, int(2 * j), {offset, value});
        points.append(point);
    }
    completeRun(std::move(points));
}

void XkdPhaseNoiseTest::writeReport(ReportDocument* document)
{
    writePhaseNoiseReport(*this, document);
}
