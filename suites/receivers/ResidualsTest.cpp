/*
 * Runs the receiver residuals measurement as the class's ResidualsPlan row describes it. Each
 * range is swept once at a -50 dBm reference level, and its highest bin becomes a point that must
 * lie strictly below the range's limit, its frequency and level written to the staged record. The
 * row decides the limit index, where attenuation is set, when the abort is checked, the channel's
 * block of entries and which report table is written. ranges() is used by both the run and the
 * report, so both see the option's top edge.
 */
#include "suites/receivers/ResidualsTest.h"

#include "core/MeasurementHelpers.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

ResidualsTest::ResidualsTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                             const char* className, int argument)
    : ReceiverTest(bench, prefs, results, className, argument, residualsPlan(className).family, {}),
      plan(residualsPlan(className)), argument(argument)
{
}

double ResidualsTest::deriveTestLimit(double fileLimit)
{
    return plan.productionMinusOne ? deriveLimitMinusOne(fileLimit) : fileLimit;
}

std::vector<ResidualsPlan::Range> ResidualsTest::ranges() const
{
    std::vector<ResidualsPlan::Range> r = plan.ranges;
    // Only a non-zero argument on a row with an option edge changes the last range; the MZ860 with
    // argument 1 sweeps 15 to 40.8 GHz.
    if (argument != 0 && plan.optionTopEdge > 0.0)
        r.back().stop = plan.optionTopEdge;
    return r;
}

void ResidualsTest::run()
{
    const std::vector<ResidualsPlan::Range> swept = ranges();
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("Residuals");
    // For rows other than the QDX7800's, entriesPerChannel is 0, so the entries start at 0
    // whatever the argument is.
    const int firstEntry = argument * plan.entriesPerChannel;
    QVector<TestPoint> points;

    if (!plan.attenuationPerRange)
        dut.setAttenuation(0);
    for (int k = 0; k < int(swept.size()); ++k) {
        // An abort restores the attenuation and returns without completeRun, so the run ends with
        // no points.
        if (!plan.abortAfterSweep && consumeAbortRequest()) {
            dut.setAttenuation(-1);
            return;
        }
        const ResidualsPlan::Range& range = swept[size_t(k)];
        AnalyzerDevice::SweepRequest sweep;
        // For example, 100 kHz to 80 MHz with stopsBelowEdge gives a span of 79,899,999 Hz and a
        // centre of 40,049,999.5 Hz.
        sweep.span = range.stop - (plan.stopsBelowEdge ? 1.0 : 0.0) - range.start;
        sweep.centre = range.start + sweep.span / 2;
        sweep.rbw = range.rbw;
        sweep.vbw = range.vbw;
        sweep.referenceLevel = -50.0;
        sweep.detector = plan.detector;
        sweep.videoUnits = 2;
        if (plan.attenuationPerRange)
            dut.setAttenuation(0);
        const Trace::Peak peak = dut.sweepPeak(sweep);
        if (plan.attenuationPerRange)
            dut.setAttenuation(-1);

        const double limit = limits.value(plan.limitPerRange ? k : 0);
        TestPoint point;
        point.frequency = peak.frequency;
        point.max_val = limit;
        point.actual_val = peak.level;
        // A peak that isLevelReading rejects fails whatever its value is compared with the limit.
        point.pass = isLevelReading(peak.level) && peak.level < limit;
        point.uses_min = false;
        point.uses_max = true;
        points.append(point);
        emit addText(QString::asprintf("%.2f MHz %.2f dBm %s", peak.frequency / 1e6, peak.level,
                                       point.pass ? "Pass" : "Fail"));
        // Each range takes two doubles, frequency then level, at 2 × (firstEntry + k).
        record.setValues(section, 2 * (firstEntry + k), {peak.frequency, peak.level});
        // The NV290 checks the abort only after its sweep: the range is already written to the
        // record, but the run still ends without points.
        if (plan.abortAfterSweep && consumeAbortRequest()) {
            dut.setAttenuation(-1);
            return;
        }
    }
    if (!plan.attenuationPerRange)
        dut.setAttenuation(-1);
    completeRun(std::move(points));
}

void ResidualsTest::writeReport(ReportDocument* document)
{
    if (plan.rangeReport)
        writeRangeReport(document);
    else
        writeResidualsReport(*this, document);
}

void ResidualsTest::writeRangeReport(ReportDocument* document) const
{
    const std::vector<ResidualsPlan::Range> swept = ranges();
    document->beginTable({{QStringLiteral("Frequency Range\n(MHz)"), 30.0f},
                          {QStringLiteral("Peak Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Peak Amplitude\n(dBm)"), 15.0f},
                          {QStringLiteral("Test Limit\n(dBm)"), 15.0f},
                          {QStringLiteral("Result"), 15.0f}},
                         true, true);
    // The rows follow the stored points, not the ranges, so the point count sets the table's
    // length.
    for (int k = 0; k < testPoints.size(); ++k) {
        const TestPoint& p = testPoints[k];
        // Points past the class's ranges (a session file of another version) have no range.
        const QString range = k < int(swept.size())
                                  ? QString::asprintf("%.2f - %.2f", swept[size_t(k)].start / 1e6,
                                                      swept[size_t(k)].stop / 1e6)
                                  : QString();
        document->addRow({range, QString::asprintf("%.2f", p.frequency / 1e6),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
