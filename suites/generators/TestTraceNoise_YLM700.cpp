/*
 * Measures the thru's S21 eleven times with fixed sweep settings (40 MHz to 40 GHz, 201 points, 1
 * kHz IF bandwidth, 0 dB attenuation), averages the first ten sweeps into a reference and judges
 * the eleventh against it. traceNoise reduces that last sweep and the reference to one dB figure.
 * The figure goes into the stage record, the text log and a single test point judged against limit
 * 0. writeReport prints one row per stored test point.
 */
#include "suites/generators/TestTraceNoise_YLM700.h"

#include "instruments/dut/YLM700Device.h"
#include "report/ReportDocument.h"
#include "session/RizovOziData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr double kTraceNoiseStartHz = 40e6;
constexpr double kTraceNoiseStopHz = 40e9;
constexpr double kTraceNoiseIfbwHz = 1000.0;
constexpr int kTraceNoiseAttenuationDb = 0;
constexpr int kTraceNoisePoints = 201;
// Sweeps averaged into the reference; the loop runs one sweep more than this, so eleven sweeps in
// all.
constexpr int kTraceNoiseReferenceSweeps = 10;
constexpr int kTraceNoiseS21 = 1; // of the wrapper's receiver traces

} // namespace

TestTraceNoise_YLM700::TestTraceNoise_YLM700(Bench* bench, Preferences* prefs,
                                             RizovOziData* results)
    : YlmTest(bench, prefs, results, "TestTraceNoise_YLM700")
{
}

double TestTraceNoise_YLM700::traceNoise(const QVector<std::complex<double>>& sweep,
                                         const QVector<std::complex<double>>& reference)
{
    // Points past the shorter vector are ignored; each sweep point is divided by the same
    // reference point, so a sweep equal to the reference gives a ratio of 1 everywhere.
    const int n = std::min(sweep.size(), reference.size());
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    QVector<std::complex<double>> ratio(n);
    for (int i = 0; i < n; ++i)
        ratio[i] = sweep[i] / reference[i];
    QVector<double> d;
    complexToDb(ratio, d);
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (double x : d) {
        sum += x;
        sumOfSquares += x * x;
    }
    // The figure is never below 0, since the RMS is at least the magnitude of the mean. A constant
    // offset cancels: d = {2, 2} gives 2 - 2 = 0, while d = {1, -1} gives 1 - 0 = 1.
    return std::sqrt(sumOfSquares / n) - sum / n;
}

int TestTraceNoise_YLM700::sweepS21(QVector<std::complex<double>>& s21)
{
    // The status is read first and the trace is copied whatever the status is; run treats a
    // negative status as a failed sweep but still uses its trace.
    const int status = analyzer.getSweep();
    s21 = analyzer.receiverTraces()[kTraceNoiseS21];
    return status;
}

void TestTraceNoise_YLM700::run()
{
    // A device that is not warm enough ends the run here, with no test point.
    if (!warmEnough())
        return;
    QVector<std::complex<double>> reference;
    QVector<std::complex<double>> last;
    bool swept = true;
    {
        // The lock is held from the first setting to the last sweep, so nothing else taking the
        // same lock can change settings between them; it is released at the closing brace, before
        // the arithmetic.
        const std::lock_guard<std::mutex> sweeping(analyzer.sweepLock());
        analyzer.setSweepPorts(true, false);
        analyzer.setSweepStartStop(kTraceNoiseStartHz, kTraceNoiseStopHz);
        analyzer.setSweepIfBandwidth(kTraceNoiseIfbwHz);
        analyzer.setSweepAtten(kTraceNoiseAttenuationDb);
        analyzer.setSweepPoints(kTraceNoisePoints);
        analyzer.prepareSweep();
        // The reference: the mean of ten sweeps; then one more against it.
        for (int sweep = 0; sweep <= kTraceNoiseReferenceSweeps; ++sweep) {
            QVector<std::complex<double>> s21;
            // swept is sticky: once any status is negative it stays false for the rest of the run.
            swept = sweepS21(s21) >= 0 && swept;
            // An abort returns without completeRun, so no point is recorded; the lock_guard
            // releases the lock on this return.
            if (consumeAbortRequest())
                return;
            if (sweep == kTraceNoiseReferenceSweeps) {
                last = s21;
                break;
            }
            // The reference takes the length of the first sweep; an empty first sweep leaves it
            // empty, and the next sweep sets the length instead.
            if (reference.isEmpty())
                reference.fill({0.0, 0.0}, s21.size());
            for (int i = 0; i < std::min(reference.size(), s21.size()); ++i)
                reference[i] += s21[i];
            // A sweep shorter than the first leaves points without a whole reference.
            swept = swept && s21.size() == reference.size();
        }
    }
    // The division by ten happens even when sweeps were short or failed; only swept marks those
    // cases.
    for (std::complex<double>& r : reference)
        r /= double(kTraceNoiseReferenceSweeps);

    const double value = traceNoise(last, reference);
    // With no limit stored the limit is NaN, and the comparison below then fails the point; a NaN
    // value fails it in the same way.
    const double limit = limits.value(0, std::numeric_limits<double>::quiet_NaN());
    TestPoint point;
    point.max_val = limit;
    point.actual_val = value;
    // A failed sweep is no reading, whatever figure its traces give.
    point.pass = swept && value <= limit;
    point.uses_max = true;
    RizovOziData& record = stageRecord();
    // Slot 0 of the section holds the figure, whether or not it passes.
    record.setValue(record.section("Trace Noise"), 0, value);
    emit addText(QString::asprintf("RMS %.4f dB, Limit %.3f dB, %s", value, limit,
                                   point.pass ? "Pass" : "Fail"));
    completeRun({point});
}

void TestTraceNoise_YLM700::writeReport(ReportDocument* document)
{
    // Three columns; each stored test point becomes one row, with the value at four decimals and
    // the limit at three.
    document->beginTable({{QStringLiteral("Value\n(dB)"), 40.0f},
                          {QStringLiteral("Test Limit\n(dB)"), 30.0f},
                          {QStringLiteral("Result"), 30.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        document->addRow({QString::asprintf("%.4f", p.actual_val),
                          QString::asprintf("%.3f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
