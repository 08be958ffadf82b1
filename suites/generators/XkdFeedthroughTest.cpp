/*
 * Measures carrier feedthrough at each chosen f_k. The analyzer first finds the 0 dBm CW carrier's
 * peak and its actual frequency. It then reads the level left at that frequency while the
 * generator plays zero IQ, and the point is that leak relative to the carrier. Points enter the
 * local list in indicesToMeasure's order, while the record keeps each pair at its own k.
 */
#include "suites/generators/XkdFeedthroughTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/XKDDevice.h"

#include <utility>

namespace {

constexpr double kXkdFeedthroughLevelDbm = 0.0;

} // namespace

// Uses the class name's plan with an empty list, so every f_k is measured.
XkdFeedthroughTest::XkdFeedthroughTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                       const char* className)
    : XkdFeedthroughTest(bench, prefs, results, className, planOf(className), {})
{
}

XkdFeedthroughTest::XkdFeedthroughTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                       const char* className, const XkdModel& plan,
                                       std::vector<int> only)
    : XkdPurityTest(bench, prefs, results, className, XkdKind::CarrierFeedthrough, plan,
                    std::move(only))
{
}

void XkdFeedthroughTest::run()
{
    RizovOziData& record = stageRecord();
    XKDDevice& xkd = generator();
    const double limit = limits.value(0);
    QVector<TestPoint> points;
    xkd.recal();
    for (int k : indicesToMeasure(plan().points)) {
        if (abortedBeforePoint())
            return;
        const double f = pointFrequency(k);
        xkd.outputCw(f, kXkdFeedthroughLevelDbm);
        const auto [carrier, carrierHz] = sweepPeak(narrowSweep(f));
        xkd.abort();
        xkd.outputZeroIq(f, kXkdFeedthroughLevelDbm);
        // The leak is read at the peak's measured frequency rather than at f, so a carrier that
        // sits off its nominal frequency is still centred.
        const double leak = sweepLevelAtCentre(narrowSweep(carrierHz));
        xkd.abort();
        // A leak that could not be read is no leak far below the carrier.
        const bool measured = isLevelReading(carrier) && isLevelReading(leak);
        const double value = levelDifference(leak, carrier);
        points.append(judged(f, limit, value, measured));
        // Pairs sit at 2k. For example, k = 3 (200 MHz) writes the frequency and the dBc value at
        // 6 and 7.
        record.setValues(XKDSection::CarrierFeedthrough, 2 * k, {f, value});
        emit addText(QString::asprintf("freq: %.2f MHz val: %.2f %s", f / 1e6, value,
                                       lineVerdict(value, limit, measured)));
    }
    completeRun(std::move(points));
}

void XkdFeedthroughTest::writeReport(ReportDocument* document)
{
    writePointTable(document, {{QStringLiteral("Frequency\n(MHz)"), 20.0f},
                               {QStringLiteral("Feedthrough\n(dBc)"), 20.0f},
                               {QStringLiteral("Test Limit\n(dBc)"), 20.0f},
                               {QStringLiteral("Margin\n(dB)"), 20.0f},
                               {QStringLiteral("Result"), 20.0f}});
}
