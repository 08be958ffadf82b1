/*
 * Measures adjacent channel power. The constructor settles which frequency points run and in what
 * order. run() plays the QPSK waveform at each point and captures one trace, and channels() turns
 * that trace into the main channel power and the worse adjacent ratio. That ratio is judged
 * against the limit limitIndex picks for the frequency. Each point also goes into the staged
 * record. completeRun hands the local list over at the end, and writeReport prints testPoints as a
 * table.
 */
#include "suites/generators/XkdAcprTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/XKDDevice.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"
#include "suites/generators/XkdTraceMeasures.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kXkdAcprLevelDbm = -10.0;
constexpr double kXkdAcprSampleRate = 16e6;
constexpr double kXkdAcprWaveformGain = 2.0;
constexpr double kXkdAcprRbwHz = 10e3;
constexpr double kXkdAcprSpanHz = 20e6;
constexpr double kXkdAcprChannelHz = 5e6; // the channels' spacing and width
constexpr double kXkdAcprUpperBandHz = 3e9;

} // namespace

XkdAcprTest::XkdAcprTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                         const char* className, std::vector<int> points)
    : XkdGeneratorTest(bench, prefs, results, className, XkdKind::ACPR)
{
    // Out-of-range indices are dropped, while order and duplicates are kept. For example, with N =
    // 4, the points {2, 7, -1, 2} give a plan of {2, 2}, so point 2 is measured twice.
    const int n = model().points;
    if (points.empty()) {
        for (int k = 0; k < n; ++k)
            plan.push_back(k);
    } else {
        for (int k : points) {
            if (k >= 0 && k < n)
                plan.push_back(k);
        }
    }
}

XkdAcprTest::Channels XkdAcprTest::channels(const Trace& trace, double frequencyHz)
{
    // This is trace bins per RBW. For example, 2 kHz bins give 5.
    const double ratio = kXkdAcprRbwHz / trace.binSize();
    Channels c;
    // The three 5 MHz channels sit side by side from f - 7.5 MHz to f + 7.5 MHz, inside the 20 MHz
    // span. For example, main -12, lower -60 and upper -55 dBm give max(-48, -43) = -43 dB.
    c.main = channelPowerDb(trace, ratio, frequencyHz, kXkdAcprChannelHz);
    c.lower = channelPowerDb(trace, ratio, frequencyHz - kXkdAcprChannelHz, kXkdAcprChannelHz);
    c.upper = channelPowerDb(trace, ratio, frequencyHz + kXkdAcprChannelHz, kXkdAcprChannelHz);
    // A channel that was not measured is no ratio: neither difference may stand for both.
    c.ratio = isLevelReading(c.main) && isLevelReading(c.lower) && isLevelReading(c.upper)
                  ? std::max(c.lower - c.main, c.upper - c.main)
                  : NAN;
    return c;
}

int XkdAcprTest::limitIndex(double frequencyHz)
{
    // Exactly 3 GHz still takes limit 0.
    return frequencyHz <= kXkdAcprUpperBandHz ? 0 : 1;
}

void XkdAcprTest::run()
{
    XKDDevice& xkd = generator();
    RizovOziData& record = stageRecord();
    xkd.recal();
    xkd.setSampleRate(kXkdAcprSampleRate);
    xkd.setLevel(kXkdAcprLevelDbm);
    std::vector<IqSample> iq;
    // A waveform that does not load plays nothing: no carrier, and every point fails on it.
    loadIqWaveform(QStringLiteral(":/qpsk.bin"), iq, kXkdAcprWaveformGain);

    QVector<TestPoint> points;
    for (int k : plan) {
        // Returning here skips completeRun, so the points measured so far are discarded.
        if (abortedBeforePoint())
            return;
        const double f = pointFrequency(k);
        xkd.setFrequency(f);
        xkd.repeatWaveform(iq);
        sweepTrace({f, kXkdAcprSpanHz, kXkdAcprRbwHz, kXkdAcprRbwHz, kXkdAcprLevelDbm});
        xkd.abort();

        const Channels c = channels(analyzer().lastTrace(), f);
        // QVector::value gives 0.0 when the limits hold no entry at that index.
        const double limit = limits.value(limitIndex(f));
        const bool measured = std::isfinite(c.ratio);
        // An unmeasured ratio is shown and stored through readingOrFailed. The next line makes the
        // point fail even if the comparison inside below() passed.
        const double ratio = readingOrFailed(c.ratio, measured);
        TestPoint point = below(f, limit, ratio);
        point.pass = point.pass && measured;
        points.append(point);
        // Point k writes its frequency and ratio at index 2 * k, so point 3 writes from index 6.
        record.setValues(XKDSection::ACPR, 2 * k, {f, ratio});
        emit addText(
            QString::asprintf("Freq %.2f MHz, Ch. Power %.2f dBm, Adj Ch. Power %.2f dBc, %s",
                              f / 1e6, levelOrFailed(c.main), ratio, verdict(point.pass)));
    }
    completeRun(std::move(points));
}

void XkdAcprTest::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Frequency"), 25.0f},
                          {QStringLiteral("ACPR\n(dB)"), 25.0f},
                          {QStringLiteral("Test Limit\n(dB)"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    // The limit column is each point's max_val. The rows are the last completed run's, so an
    // aborted run leaves the previous ones.
    for (const TestPoint& p : qAsConst(testPoints))
        document->addRow({offsetText(p.frequency), QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    document->endTable();
}
