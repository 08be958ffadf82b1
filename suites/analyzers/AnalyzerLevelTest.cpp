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
        setSource(plan.source, plan.warmUpHz, pair.sourceDbm);
        readMeter(plan.warmUpHz, pair.sourceDbm - plan.meterExpectedBelowSourceDb);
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
    sweep.span = plan.spanHz;
    sweep.rbw = plan.rbwHz;
    sweep.vbw = plan.vbwHz;
    sweep.referenceLevel = pair.referenceDbm;
    const double d = sweepPeak(sweep).first;
    const double m = readMeter(centre, pair.sourceDbm - plan.meterExpectedBelowSourceDb);
    const double e = m - plan.padDb;
    const double limit = limits.value(0);

    TestPoint point;
    point.frequency = frequencyHz;
    point.min_val = e - limit;
    point.max_val = e + limit;
    point.actual_val = d;
    point.pass = insideWindow(d, e, limit);
    point.uses_min = true;
    point.uses_max = true;
    emit addText(QString::asprintf("min: %.2f max: %.2f val: %.2f %s", point.min_val, point.max_val,
                                   d, point.pass ? "PASS" : "FAIL"));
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

void AnalyzerLevelTest::writeReport(ReportDocument* document)
{
    document->addText(QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n",
                                        specTolerance, limits.value(0)));
    QVector<ReportColumn> columns{{QStringLiteral("Frequency\n(MHz)"), plan.frequencyColumnWidth}};
    for (const AnalyzerLevelPlan::Pair& pair : plan.pairs)
        columns.append(
            {levelColumnTitle(pair.referenceDbm, pair.sourceDbm - plan.inputBelowSourceDb),
             plan.valueColumnWidth});
    document->beginTable(columns, true, true);
    // Rows and columns come from the plan: a list shorter than the plan (an aborted run's
    // session of another version) leaves the cells it lacks empty and no row where it has none.
    const int rows = int(plan.frequenciesMHz.size());
    for (int row = 0; row < rows; ++row) {
        QVector<QVariant> cells{QString::number(plan.frequenciesMHz[size_t(row)], 'g', 10)};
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
