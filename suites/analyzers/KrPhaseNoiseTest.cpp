/*
 * Finds a source level the DUT takes without ADC overflow, locates the carrier near 1.003 GHz,
 * then averages the noise beside the carrier at five offsets and judges each offset against its
 * own limit. run calls findLevel, then sweepPeak for the carrier, then average, in that order. If
 * either helper returns false on an abort, run ends before any point is recorded. noiseDbcHz is
 * static and works on one trace alone, and average calls it once per sweep. Each model's search
 * and sweep settings come from a static row found by class name.
 */
#include "suites/analyzers/KrPhaseNoiseTest.h"

#include "instruments/dut/AnalyzerDevice.h"
#include "suites/analyzers/SharedReports.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>

// One model's settings. rowOf returns the row from static storage, so the reference held in row
// stays valid for the program's life.
struct KrPhaseNoiseTest::Row
{
    const char* className;
    double startDbm;     // G0
    int attempts;        // Nmax
    double searchSpanHz; // S
    int gain;            // g
    int attenuation;     // a (dB)
    LimitRule rule;
};

namespace {

constexpr double kPhaseNoiseCarrierHz = 1.003e9;
constexpr double kPhaseNoiseLevelStepDb = 1.5;
constexpr int kPhaseNoisePasses = 40;
constexpr int kPhaseNoiseFullPasses = 10; // passes that measure every offset
constexpr int kCarrierWindowBins = 32;

// By offset index: RBW and VBW (Hz); the offset is 10 x RBW, the span 40 x RBW.
constexpr double kPhaseNoiseRbw[KrPhaseNoiseTest::kOffsets] = {100e3, 10e3, 1e3, 100.0, 10.0};
constexpr double kPhaseNoiseVbw[KrPhaseNoiseTest::kOffsets] = {300.0, 100.0, 30.0, 10.0, 10.0};

} // namespace

// Linear search by strcmp on the class name. An unknown name stops the program through qFatal, so
// a caller never receives a row for another class.
const KrPhaseNoiseTest::Row& KrPhaseNoiseTest::rowOf(const char* className)
{
    static const Row rows[] = {
        {"TestPhaseNoise_KR80A", -6.0, 5, 20e3, 1, 0, LimitRule::File},
        {"TestPhaseNoise_KR80C", -3.0, 7, 5e3, 1, 0, LimitRule::MinusOne},
        {"TestPhaseNoise_KR80D", -3.0, 7, 5e3, 3, 20, LimitRule::MinusOne},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No phase-noise row for %s", className);
}

KrPhaseNoiseTest::KrPhaseNoiseTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::KR, {StandardType::SigGen},
                   rowOf(className).rule),
      row(rowOf(className))
{
}

double KrPhaseNoiseTest::noiseDbcHz(const std::vector<double>& trace, double rbwHz)
{
    const int n = int(trace.size());
    // Fewer than 32 bins cannot hold the carrier window. With n = 32 the window is bins 0 .. 31.
    if (n < kCarrierWindowBins)
        return NAN;
    // The carrier: the highest of the 32 bins about the middle; the lowest index wins a tie.
    int carrier = -1;
    double carrierDbm = -1000.0;
    for (int i = n / 2 - kCarrierWindowBins / 2; i < n / 2 + kCarrierWindowBins / 2; ++i) {
        if (trace[size_t(i)] > carrierDbm) {
            carrierDbm = trace[size_t(i)];
            carrier = i;
        }
    }
    // q = n / 4 puts the noise bins a quarter of the trace from the carrier. With n = 4000 and the
    // carrier at 2000 they are 998 .. 1002 and 2998 .. 3002, and both groups must lie inside the
    // trace.
    const int q = n / 4;
    if (carrier < 0 || carrier - q - 2 < 0 || carrier + q + 2 >= n)
        return NAN;
    // The mean in dB of five bins a quarter of the trace away on each side.
    double sum = 0.0;
    for (int k = -2; k <= 2; ++k)
        sum += trace[size_t(carrier - q + k)] + trace[size_t(carrier + q + k)];
    // 0.1 x the ten bins' sum is their mean in dB, not in power. Subtracting 10 log10(RBW) brings
    // it to one hertz (-20 dB at 100 Hz RBW), and subtracting the carrier makes it dBc.
    const double noiseDbm = 0.1 * sum;
    return noiseDbm - 10.0 * std::log10(rbwHz) - carrierDbm;
}

void KrPhaseNoiseTest::run()
{
    if (!findLevel(row))
        return;
    Sweep carrierSweep;
    carrierSweep.centre = kPhaseNoiseCarrierHz;
    carrierSweep.span = row.searchSpanHz;
    carrierSweep.rbw = 10.0;
    carrierSweep.vbw = 10.0;
    carrierSweep.gain = row.gain;
    carrierSweep.attenuation = row.attenuation;
    // Only the frequency of the pair is kept. This sweep does not look at an abort.
    const double carrierHz = sweepPeak(carrierSweep).second;

    std::array<double, kOffsets> means{};
    std::array<bool, kOffsets> measured{};
    if (!average(row, carrierHz, means, measured))
        return;

    QVector<TestPoint> points;
    // Points run from index 4 down to 0, so 100 Hz comes first and 1 MHz last. The limits are
    // indexed by offset index, not by point order.
    for (int k = kOffsets - 1; k >= 0; --k) {
        TestPoint point;
        point.frequency = 10.0 * kPhaseNoiseRbw[k];
        point.actual_val = means[size_t(k)];
        point.max_val = limits.value(k);
        point.uses_max = true;
        // Passes only when every pass of this offset gave a value and the mean is strictly below
        // the limit.
        point.pass = measured[size_t(k)] && point.max_val > point.actual_val;
        points.append(point);
    }
    completeRun(std::move(points));
}

bool KrPhaseNoiseTest::findLevel(const Row& r)
{
    double level = r.startDbm;
    // Each failing attempt lowers the source by 1.5 dB. The KR80A tries -6, -7.5 .. -12 dBm over
    // five attempts; the KR80C and KR80D try -3 down to -12 dBm over seven. A sweep without
    // overflow keeps its level.
    for (int attempt = 1; attempt <= r.attempts; ++attempt) {
        if (consumeAbortRequest())
            return false;
        setSource(StandardType::SigGen, kPhaseNoiseCarrierHz, level);
        Sweep sweep;
        sweep.centre = kPhaseNoiseCarrierHz;
        sweep.span = 50e3;
        sweep.rbw = 1e3;
        sweep.vbw = 1e3;
        sweep.gain = r.gain;
        sweep.attenuation = r.attenuation;
        sweepPeak(sweep);
        if (!dut().adcOverflowed())
            break;
        // The last attempt leaves the source where it is, overloaded or not.
        level -= kPhaseNoiseLevelStepDb;
    }
    return true;
}

bool KrPhaseNoiseTest::average(const Row& r, double carrierHz, std::array<double, kOffsets>& means,
                               std::array<bool, kOffsets>& measured)
{
    // An offset whose trace failed in any pass fails its point: a mean over fewer passes is
    // not the test's value.
    std::array<bool, kOffsets> failed{};
    for (int pass = 1; pass <= kPhaseNoisePasses; ++pass) {
        // Passes 1-10 sweep all five offsets, passes 11-40 only index 4 (100 Hz). So the 100 Hz
        // mean covers 40 sweeps and the others 10.
        const int first = pass <= kPhaseNoiseFullPasses ? 0 : kOffsets - 1;
        for (int k = first; k < kOffsets; ++k) {
            if (consumeAbortRequest())
                return false;
            Sweep sweep;
            sweep.centre = carrierHz;
            sweep.span = 40.0 * kPhaseNoiseRbw[k];
            sweep.rbw = kPhaseNoiseRbw[k];
            sweep.vbw = kPhaseNoiseVbw[k];
            sweep.gain = r.gain;
            sweep.attenuation = r.attenuation;
            const double x = noiseDbcHz(sweepTrace(sweep), kPhaseNoiseRbw[k]);
            double& mean = means[size_t(k)];
            if (std::isnan(x))
                failed[size_t(k)] = true;
            else if (pass == 1)
                mean = x;
            else
                mean = x / pass + (1.0 - 1.0 / pass) * mean;
        }
        // Printed from 100 Hz to 1 MHz. Offsets not swept in this pass show their last mean.
        emit addText(QString::asprintf("Avg: %d of 40, %.1f %.1f %.1f %.1f %.1f dBc/Hz", pass,
                                       means[4], means[3], means[2], means[1], means[0]));
    }
    for (int k = 0; k < kOffsets; ++k)
        measured[size_t(k)] = !failed[size_t(k)];
    return true;
}

void KrPhaseNoiseTest::writeReport(ReportDocument* document)
{
    writePhaseNoiseReport(*this, document);
}
