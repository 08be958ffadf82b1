#include "suites/analyzers/AnalyzerLevelTest.h"

#include "report/ReportDocument.h"

#include <algorithm>
#include <cmath>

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
    QVector<TestPoint> points;
    points.reserve(int(plan.pairs.size() * plan.frequenciesMHz.size()));
    if (!measureAll(points))
        return;
    completeRun(std::move(points));
}

bool AnalyzerLevelTest::measureAll(QVector<TestPoint>& points)
{
    for (const AnalyzerLevelPlan::Pair& pair : plan.pairs) {
        // The meter settles on the pair's level before the first frequency; its reading is not
        // used.
        if (plan.warmUpHz > 0.0) {
            setSource(plan.source, plan.warmUpHz, pair.sourceDbm);
            readMeter(plan.warmUpHz, pair.sourceDbm - plan.meterExpectedBelowSourceDb);
        }
        for (const double mhz : plan.frequenciesMHz) {
            if (consumeAbortRequest())
                return false;
            points.append(measurePoint(pair, mhz * 1e6));
        }
    }
    return true;
}

TestPoint AnalyzerLevelTest::measurePoint(const AnalyzerLevelPlan::Pair& pair, double frequencyHz)
{
    setSource(plan.source, frequencyHz, pair.sourceDbm);
    // Below the lowest centre the DUT stays there, its span still covering the tone, and the
    // meter is read there too; the point keeps the source's frequency.
    const double centre = std::max(frequencyHz, plan.minimumCentreHz);
    Sweep sweep;
    sweep.centre = centre;
    sweep.span = plan.narrowSpanHz > 0.0 && frequencyHz < plan.narrowSpanBelowHz ? plan.narrowSpanHz
                                                                                  : plan.spanHz;
    const bool wide = plan.wideBandwidthHz > 0.0 && frequencyHz >= plan.wideBandwidthFromHz;
    sweep.rbw = wide ? plan.wideBandwidthHz : plan.rbwHz;
    sweep.vbw = wide ? plan.wideBandwidthHz : plan.vbwHz;
    sweep.referenceLevel = pair.referenceDbm;
    sweep.gain = plan.gain;
    sweep.attenuation = pair.attenuation;
    const double d = sweepPeak(sweep).first;
    const double m = readMeter(centre, pair.sourceDbm - plan.meterExpectedBelowSourceDb);
    const double e = m - plan.padDb;
    // A tolerance the file lacks is no window at all: the point fails.
    const double limit =
        pair.fixedTolerance > 0.0 ? pair.fixedTolerance : limits.value(pair.limitIndex, NAN);

    TestPoint point;
    point.frequency = frequencyHz;
    point.min_val = e - limit;
    point.max_val = e + limit;
    point.actual_val = d;
    point.pass = insideWindow(d, e, limit);
    point.uses_min = true;
    point.uses_max = true;
    const QString line = QString::asprintf("min: %.2f max: %.2f val: %.2f %s", point.min_val,
                                           point.max_val, d, point.pass ? "PASS" : "FAIL");
    emit addText(plan.lineWithFrequency
                     ? QString::asprintf("freq: %.5f MHz ", frequencyHz / 1e6) + line
                     : line);
    return point;
}

namespace {

// "Ref -50 (dBm)\nInput -50 (dBm)", "Ref  0  (dBm)\n...", "Ref +10 (dBm)\n...".
QString levelColumnTitle(double referenceDbm, double inputDbm)
{
    const int ref = int(std::lround(referenceDbm));
    const QString refText = ref == 0  ? QStringLiteral("Ref  0  (dBm)")
                            : ref > 0 ? QStringLiteral("Ref +%1 (dBm)").arg(ref)
                                      : QStringLiteral("Ref %1 (dBm)").arg(ref);
    return refText + QStringLiteral("\nInput %1 (dBm)").arg(int(std::lround(inputDbm)));
}

} // namespace

QString AnalyzerLevelTest::heading() const
{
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
    case AnalyzerLevelPlan::Heading::Fixed:
        return QString::fromLatin1(plan.fixedHeading);
    }
    return QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n", specTolerance,
                             limits.value(0));
}

void AnalyzerLevelTest::writeReport(ReportDocument* document)
{
    document->addText(heading());
    QVector<ReportColumn> columns{{QStringLiteral("Frequency\n(MHz)"), plan.frequencyColumnWidth}};
    for (const AnalyzerLevelPlan::Pair& pair : plan.pairs)
        columns.append(
            {plan.attenuationColumns
                 ? QStringLiteral("Attenuation\n%1 dB (dBm)").arg(10 * pair.attenuation)
                 : levelColumnTitle(pair.referenceDbm, pair.sourceDbm - plan.inputBelowSourceDb),
             plan.valueColumnWidth});
    document->beginTable(columns, true, true);
    // Rows and columns come from the plan: a list shorter than the plan (an aborted run's
    // session of another version) leaves the cells it lacks empty and no row where it has none.
    const int rows = int(plan.frequenciesMHz.size());
    for (int row = 0; row < rows; ++row) {
        const double mhz = plan.frequenciesMHz[size_t(row)];
        QVector<QVariant> cells{plan.frequencyAsText ? QString::asprintf("%.2f", mhz)
                                                     : QString::number(mhz, 'g', 10)};
        bool any = false;
        for (int n = 0; n < int(plan.pairs.size()); ++n) {
            const int index = row + n * rows;
            if (index >= testPoints.size()) {
                cells.append(QString());
                continue;
            }
            const TestPoint& p = testPoints[index];
            any = true;
            cells.append(QString::asprintf("%+.2f%s", p.actual_val - (p.min_val + p.max_val) / 2,
                                           p.pass ? "" : "*"));
        }
        if (any)
            document->addRow(cells);
    }
    document->endTable();
    if (!passed)
        document->addText(QStringLiteral("* Indicates an out of specification reading\n"));
}
