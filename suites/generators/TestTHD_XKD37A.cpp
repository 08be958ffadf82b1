/*
 * Measures the XKD37A's AM and FM distortion on a 434 MHz carrier modulated by a 1 kHz tone. run()
 * configures the analyzer for I/Q once and flushes it. It then captures the AM output and the FM
 * output in turn, keeping the envelope power of the first and the instantaneous frequency of the
 * second from demodulatePhase. Each series is given a zero mean, low-pass filtered, has its tone
 * frequency found by zero crossings and is decimated by eight for measureThd. The two ratios, in
 * percent, become two points against limits 0 (AM) and 1 (FM), in that order.
 */
#include "suites/generators/TestTHD_XKD37A.h"

#include "instruments/Bench.h"
#include "report/ReportDocument.h"
#include "suites/fixtures/FirFilter.h"
#include "suites/generators/ThdAnalysis.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kThdCarrierHz = 434e6;
constexpr double kThdCarrierDbm = -10.0;
constexpr double kThdToneHz = 1000.0;
constexpr double kThdAmDepthPercent = 50.0;
constexpr double kThdFmDeviationHz = 100000.0;
constexpr double kThdSettleMs = 200.0;
constexpr int kThdRateCode = 128;
constexpr double kThdSampleRate = 312500.0; // 40 MHz / 128
constexpr int kThdFlushSamples = 32768;
// The 32768-sample flush capture is taken once after configuration and never analysed.
constexpr int kThdSamples = 65536;
// The demodulated series: low-pass, then every eighth sample, at the rate taken as 39062 Hz.
constexpr double kThdCutoff = 0.032;
constexpr int kThdTaps = 1024;
constexpr int kThdBlackman = 1;
constexpr int kThdDecimation = 8;
// The decimated rate is 312500 / 8 = 39062.5 Hz, used here as 39062.
constexpr double kThdDecimatedRate = 39062.0;
constexpr int64_t kThdCrossingStart = 1024;
// The FM mean is taken from sample 2048 on; a series of 2048 samples or fewer keeps a mean of
// zero.
constexpr size_t kThdMeanStart = 2048;
constexpr int kThdAutomatic = -1;

// Every eighth sample from the first, as doubles.
std::vector<double> decimated(const std::vector<float>& x)
{
    std::vector<double> out;
    out.reserve(x.size() / kThdDecimation + 1);
    // For 65536 samples this keeps indices 0, 8, …, 65528, which is 8192 values.
    for (size_t i = 0; i < x.size(); i += kThdDecimation)
        out.push_back(x[i]);
    return out;
}

// The tone's distortion in a demodulated series: low-pass filtered, its tone found, decimated.
double thdOf(const std::vector<float>& series)
{
    FirFilter<float> lowPass(kThdCutoff, kThdTaps, kThdBlackman, 1, false);
    // The filtered series keeps the full input length, so the indices of the crossing search stay
    // at the full rate.
    std::vector<float> filtered(series.size());
    lowPass.filter(series.data(), filtered.data(), int(series.size()));
    // The tone is found at the full 312.5 kHz rate before decimation, then handed with the
    // decimated series to measureThd.
    const double tone = zeroCrossingFrequency(filtered, kThdSampleRate, kThdCrossingStart);
    return measureThd(decimated(filtered), kThdDecimatedRate, tone);
}

// FM: the instantaneous frequency less its settled mean.
double fmThd(std::vector<float> q)
{
    double mean = 0.0;
    if (q.size() > kThdMeanStart) {
        double sum = 0.0;
        for (size_t i = kThdMeanStart; i < q.size(); ++i)
            sum += q[i];
        mean = sum / double(q.size() - kThdMeanStart);
    }
    // q is a copy, so subtracting the mean leaves the caller's frequency series unchanged.
    for (float& v : q)
        v = float(v - mean);
    return thdOf(q);
}

// AM: the envelope relative to its mean, less one.
double amThd(const std::vector<float>& p)
{
    std::vector<float> u(p.size());
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        // This turns power into an amplitude; the constant cancels once u is divided by its mean
        // below.
        u[i] = std::sqrt(50000.0f * p[i]);
        sum += u[i];
    }
    // An envelope of zeros (a failed capture) has no mean to relate to.
    if (!(sum > 0.0))
        return NAN;
    // This divides by the mean. For example, an envelope of 0.5 and 1.5 has a mean of 1, so u
    // becomes -0.5 and 0.5.
    const double scale = double(p.size()) / sum;
    for (float& v : u)
        v = float(v * scale - 1.0);
    return thdOf(u);
}

} // namespace

TestTHD_XKD37A::TestTHD_XKD37A(Bench* bench, Preferences* prefs)
    : Xkd37Test(bench, prefs, "TestTHD_XKD37A")
{
}

void TestTHD_XKD37A::captureInto(std::vector<std::complex<float>>& iq)
{
    analyzer().captureIq(kThdSamples);
    const IqBuffer& capture = analyzer().lastCapture();
    // A negative count is taken as zero, which leaves iq empty.
    iq.assign(capture.samples, capture.samples + std::max(capture.count, 0));
}

void TestTHD_XKD37A::run()
{
    // The analyzer streams from here on: every way out of the run stops it.
    const auto aborted = [this] {
        if (!consumeAbortRequest())
            return false;
        analyzer().abort();
        return true;
    };
    // The analyzer is configured once, and both modulation captures below reuse these settings.
    analyzer().configureIq(kThdCarrierHz, 250e3, -5.0, kThdRateCode, 250e3, kThdAutomatic,
                           kThdAutomatic);
    analyzer().captureIq(kThdFlushSamples);
    if (aborted())
        return;

    std::vector<std::complex<float>> iq;
    std::vector<float> power;
    // This takes whichever demodulatePhase output each call does not need.
    std::vector<float> unused;
    generator().outputAm(kThdCarrierHz, kThdCarrierDbm, kThdToneHz, kThdAmDepthPercent, 0);
    waitMs(kThdSettleMs);
    if (aborted())
        return;
    captureInto(iq);
    if (aborted())
        return;
    // From the AM capture only the first output (power) is kept; from the FM capture below only
    // the second (frequency).
    demodulatePhase(power, unused, iq, kThdSamples, kThdSampleRate);

    std::vector<float> frequency;
    generator().outputFm(kThdCarrierHz, kThdCarrierDbm, kThdToneHz, kThdFmDeviationHz, 0);
    waitMs(kThdSettleMs);
    if (aborted())
        return;
    // This overwrites iq; the AM result already lives in power.
    captureInto(iq);
    if (aborted())
        return;
    demodulatePhase(unused, frequency, iq, kThdSamples, kThdSampleRate);
    // The stream is stopped before the processing, which needs no further captures.
    analyzer().abort();

    const double fm = fmThd(frequency);
    const double am = amThd(power);
    // An abort here discards both results, and testPoints is left unchanged.
    if (consumeAbortRequest())
        return;

    // A NaN AM result stays NaN in percent and fails, because NaN < limit is false.
    const double values[] = {am * 100.0, fm * 100.0};
    const char* modes[] = {"AM", "FM"};
    QVector<TestPoint> points;
    for (int i = 0; i < 2; ++i) {
        TestPoint point;
        point.frequency = kThdCarrierHz;
        point.min_val = 0.0;
        // A missing limit reads as 0.0 from QVector::value.
        point.max_val = limits.value(i);
        point.actual_val = values[i];
        point.pass = values[i] < point.max_val;
        point.uses_max = true;
        points.append(point);
        emit addText(QString::asprintf("%s - max: %.2f%% val: %.2f%% %s", modes[i], point.max_val,
                                       values[i], point.pass ? "PASS" : "FAIL"));
    }
    testPoints = std::move(points);
    finishRun();
}

void TestTHD_XKD37A::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Mode\n"), 30.0f},
                          {QStringLiteral("THD\n(%)"), 30.0f},
                          {QStringLiteral("Test Limit\n(%)"), 30.0f},
                          {QStringLiteral("Result"), 30.0f}},
                         true, true);
    // Row 0 is labelled AM and row 1 FM, matching the order run() appends them.
    for (int i = 0; i < testPoints.size(); ++i) {
        const TestPoint& p = testPoints.at(i);
        document->addRow({i == 0 ? QStringLiteral("AM") : QStringLiteral("FM"),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("<%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
