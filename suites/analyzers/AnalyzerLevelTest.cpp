/*
 * Runs one amplitude-accuracy class, using the plan row its class name selects. run() may first
 * cap the frequencies at the signal generator's top. measureAll then walks every pair and, within
 * each pair, every frequency, and measurePoint sets the source, sweeps the DUT, reads the meter
 * and judges the point. Points are stored pair by pair. writeReport relies on that order: it lays
 * them out as one row per frequency and one column per pair, taking row + pair × rows as the
 * index.
 */
#include "suites/analyzers/AnalyzerLevelTest.h"

#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"

#include <algorithm>
#include <cmath>

// analyzerLevelPlan returns the same static row each time, so plan refers to that row and is never
// copied. The tolerances are copied into base members because deriveTestLimit and heading() read
// them there.
AnalyzerLevelTest::AnalyzerLevelTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, analyzerLevelPlan(className).family,
                   analyzerLevelPlan(className).equipment, analyzerLevelPlan(className).limitRule),
      plan(analyzerLevelPlan(className))
{
    specTolerance = plan.specTolerance;
    specTolerance2 = plan.specTolerance2;
}

void AnalyzerLevelTest::run()
{
    // A run under a generator that names no top frequency measures nothing.
    const bool ceilingRun = plan.fullRangeHz > 0.0;
    const double ceiling = ceilingRun ? generatorCeiling(plan.fullRangeHz) : 0.0;
    QVector<TestPoint> points;
    // One point per pair and frequency, e.g. LT12 B: 6 × 88 = 528.
    points.reserve(int(plan.pairs.size() * plan.frequenciesMHz.size()));
    if (plan.meterAveraging)
        setMeterAveraging(false, 4);
    // When a ceiling run finds no generator top, nothing is measured but the run still completes,
    // with an empty point list.
    const bool completed = (ceilingRun && ceiling <= 0.0) || measureAll(points, ceiling);
    // The meter is left averaging automatically, after an abort too.
    if (plan.meterAveraging)
        setMeterAveraging(true, 1);
    // An aborted run returns before completeRun, so testPoints is not replaced.
    if (!completed)
        return;
    // For example, a 3.2 GHz generator top marks the run limited at 3.2e9. A 6 GHz top gives a
    // ceiling of 4.4e9, which is not marked.
    if (ceilingRun)
        markFrequencyLimit(ceiling, plan.fullRangeHz);
    completeRun(std::move(points));
}

bool AnalyzerLevelTest::measureAll(QVector<TestPoint>& points, double ceilingHz)
{
    // Pair-major order: all reached frequencies of one pair, then the next. Every pair stops at
    // the same ceiling, so each pair contributes the same number of points.
    for (const AnalyzerLevelPlan::Pair& pair : plan.pairs) {
        // The meter settles on the pair's level before the first frequency; its reading is not
        // used.
        if (plan.warmUpHz > 0.0) {
            setSource(plan.source, plan.warmUpHz, pair.sourceDbm);
            readMeter(plan.warmUpHz, pair.sourceDbm - plan.meterExpectedBelowSourceDb);
        }
        for (const double mhz : plan.frequenciesMHz) {
            // With a 3.2 GHz ceiling the LT12 grid stops after 3160 MHz, giving 64 points per
            // pair.
            if (ceilingHz > 0.0 && mhz * 1e6 >= ceilingHz)
                break;
            // Polled once per point, so an abort takes effect between points, not during a sweep.
            if (consumeAbortRequest())
                return false;
            points.append(measurePoint(pair, mhz * 1e6));
        }
    }
    return true;
}

// For example, LT390 high-range at 7 GHz gives 2.4 (A) or limits[0] (B). Below 6 GHz, B gives
// limits[1] through the pair's index.
double AnalyzerLevelTest::toleranceAt(const AnalyzerLevelPlan::Pair& pair, double frequencyHz) const
{
    // A tolerance the file lacks is no window at all: the point fails.
    if (plan.upperBandFromHz > 0.0 && frequencyHz >= plan.upperBandFromHz)
        return plan.upperFixedTolerance > 0.0 ? plan.upperFixedTolerance
                                              : limits.value(plan.upperLimitIndex, NAN);
    return pair.fixedTolerance > 0.0 ? pair.fixedTolerance : limits.value(pair.limitIndex, NAN);
}

TestPoint AnalyzerLevelTest::measurePoint(const AnalyzerLevelPlan::Pair& pair, double frequencyHz)
{
    setSource(plan.source, frequencyHz, pair.sourceDbm);
    // Below the lowest centre the DUT stays there, its span still covering the tone, and the
    // meter is read there too; the point keeps the source's frequency.
    const double centre = std::max(frequencyHz, plan.minimumCentreHz);
    Sweep sweep;
    sweep.centre = centre;
    // The narrow span applies only below its threshold. For example, LT390 low uses 10 kHz at 0.11
    // MHz and 100 kHz at 1.11 MHz.
    sweep.span = plan.narrowSpanHz > 0.0 && frequencyHz < plan.narrowSpanBelowHz ? plan.narrowSpanHz
                                                                                  : plan.spanHz;
    const bool wide = plan.wideBandwidthHz > 0.0 && frequencyHz >= plan.wideBandwidthFromHz;
    sweep.rbw = wide ? plan.wideBandwidthHz : plan.rbwHz;
    sweep.vbw = wide ? plan.wideBandwidthHz : plan.vbwHz;
    sweep.referenceLevel = pair.referenceDbm;
    sweep.gain = plan.gain;
    sweep.attenuation = pair.attenuation;
    // Computed once per point; every retry reuses it.
    const double limit = toleranceAt(pair, frequencyHz);

    TestPoint point;
    point.frequency = frequencyHz;
    point.uses_min = true;
    point.uses_max = true;
    // Always sweeps at least once. Any attempts value of 1 or less gives a single sweep.
    for (int attempt = 1;; ++attempt) {
        const double d = sweepPeak(sweep).first;
        const double m = readMeter(centre, pair.sourceDbm - plan.meterExpectedBelowSourceDb);
        // The window is (e - limit, e + limit), open at both ends. For example, meter -31.2 with a
        // 10 dB pad gives e = -41.2. With limit 1.4 the window is (-42.6, -39.8), and a DUT
        // reading of -40.5 passes.
        const double e = m - plan.padDb;
        point.min_val = e - limit;
        point.max_val = e + limit;
        point.actual_val = d;
        point.pass = insideWindow(d, e, limit);
        if (point.pass)
            break;
        // Every failing attempt of a retesting class is announced, the last one too.
        if (plan.attempts > 1) {
            emit addText(QStringLiteral("Point failed, retesting."));
            emit addText(QString::asprintf("Freq: %.5f MHz, Meter: %.2f, %s: %.2f",
                                           frequencyHz / 1e6, e, plan.retestModel, d));
        }
        if (attempt >= plan.attempts)
            break;
    }
    // Reports the last attempt's window and reading.
    const QString line =
        QString::asprintf("min: %.2f max: %.2f val: %.2f %s", point.min_val, point.max_val,
                          point.actual_val, point.pass ? "PASS" : "FAIL");
    emit addText(plan.lineWithFrequency
                     ? QString::asprintf("freq: %.5f MHz ", frequencyHz / 1e6) + line
                     : line);
    return point;
}

// Counts the leading frequencies below the mark, which assumes the plan's list is ascending, as
// every row's is. Only a fullRangeHz row that was marked limited returns fewer than all.
int AnalyzerLevelTest::measuredFrequencies() const
{
    const int all = int(plan.frequenciesMHz.size());
    if (plan.fullRangeHz <= 0.0 || !isFrequencyLimited)
        return all;
    int below = 0;
    while (below < all && plan.frequenciesMHz[size_t(below)] * 1e6 < frequencyLimit)
        ++below;
    return below;
}

namespace {

// "Ref -50 (dBm)\nInput -50 (dBm)", "Ref  0  (dBm)\n...", "Ref +10 (dBm)\n...".
QString levelColumnTitle(double referenceDbm, double inputDbm)
{
    // Rounded to whole dB. Zero gets extra spaces so it lines up with the signed titles.
    const int ref = int(std::lround(referenceDbm));
    const QString refText = ref == 0  ? QStringLiteral("Ref  0  (dBm)")
                            : ref > 0 ? QStringLiteral("Ref +%1 (dBm)").arg(ref)
                                      : QStringLiteral("Ref %1 (dBm)").arg(ref);
    // Input is source - inputBelowSourceDb, e.g. KR -34 - 16 = -50.
    return refText + QStringLiteral("\nInput %1 (dBm)").arg(int(std::lround(inputDbm)));
}

} // namespace

QString AnalyzerLevelTest::heading() const
{
    // SpecAndLimit, and any value not listed, falls through to the generic text after the switch.
    switch (plan.heading) {
    case AnalyzerLevelPlan::Heading::SpecAndLimit:
        break;
    case AnalyzerLevelPlan::Heading::SpecAndBareLimit:
        return QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f\n", specTolerance,
                                 limits.value(0));
    case AnalyzerLevelPlan::Heading::SpecPairAndLimitPair:
        return QString::asprintf("\nSpec +/- %.2f dB / %.2f dB (> 0 dBm reference level)\nTest "
                                 "Limit +/- %.2f dB / %.2f dB (> 0 dBm reference level)\n",
                                 specTolerance, specTolerance2, limits.value(0), limits.value(1));
    case AnalyzerLevelPlan::Heading::SpecBandsAndLimitBands:
        return QString::asprintf("\nSpec +/- %.2f dB (<6 GHz), +/- %.2f dB\nTest Limit +/- %.2f "
                                 "(<6 GHz), +/- %.2f dB\n",
                                 specTolerance2, specTolerance, limits.value(1), limits.value(0));
    case AnalyzerLevelPlan::Heading::Fixed:
        return QString::fromLatin1(plan.fixedHeading);
    }
    return QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n", specTolerance,
                             limits.value(0));
}

void AnalyzerLevelTest::writeReport(ReportDocument* document)
{
    document->addText(heading());
    // One frequency column, then one column per pair. Attenuation index 2, for example, is titled
    // "Attenuation\n20 dB (dBm)".
    QVector<ReportColumn> columns{{QStringLiteral("Frequency\n(MHz)"), plan.frequencyColumnWidth}};
    for (const AnalyzerLevelPlan::Pair& pair : plan.pairs)
        columns.append(
            {plan.attenuationColumns
                 ? QStringLiteral("Attenuation\n%1 dB (dBm)").arg(10 * pair.attenuation)
                 : levelColumnTitle(pair.referenceDbm, pair.sourceDbm - plan.inputBelowSourceDb),
             plan.valueColumnWidth});
    document->beginTable(columns, true, true);
    // Rows and columns come from the plan (a frequency-limited run's: the frequencies below its
    // limit): a list shorter than that (an aborted run's session of another version) leaves the
    // cells it lacks empty and no row where it has none.
    const int rows = measuredFrequencies();
    auto frequencyCell = [this](double mhz) -> QVariant {
        // LT390 low B shows two decimals. The others show up to 10 significant digits, e.g.
        // 0.0091.
        return plan.frequencyAsText ? QString::asprintf("%.2f", mhz)
                                    : QString::number(mhz, 'g', 10);
    };
    for (int row = 0; row < rows; ++row)
        addDeviationRow(document, {frequencyCell(plan.frequenciesMHz[size_t(row)])}, row, rows,
                        int(plan.pairs.size()));
    // The range the run did not reach is listed too.
    if (plan.notApplicableRows) {
        // Starts where the measured rows end and covers the rest of the plan's frequencies, one
        // N/A cell per pair.
        for (size_t row = size_t(rows); row < plan.frequenciesMHz.size(); ++row) {
            QVector<QVariant> cells{frequencyCell(plan.frequenciesMHz[row])};
            for (size_t n = 0; n < plan.pairs.size(); ++n)
                cells.append(QStringLiteral("N/A"));
            document->addRow(cells);
        }
    }
    document->endTable();
    writeFailedReadingFootnote(document, passed);
}
