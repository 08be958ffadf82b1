/*
 * Turns a Profile into a finished test and writes its report section: the constructor sets the
 * outcome flags and, when performed, synthesizes evenly spaced points, and writeReport emits a
 * table of those points, then a chart only when chart is set.
 */
#include "ReportedTest.h"

#include "report/MiniPlot.h"
#include "report/ReportDocument.h"

ReportedTest::ReportedTest(Bench* bench, Preferences* prefs, const Profile& profile)
    : CalTest(bench, prefs, profile.name, QString(), 0, profile.isInternal, profile.reviewOnFail,
              profile.frequencyLimitHz > 0.0, profile.required),
      chart(profile.chart)
{
    testPerformed = profile.performed;
    passed = profile.passed;
    notApplicable = profile.notApplicable;
    frequencyLimit = profile.frequencyLimitHz;
    if (profile.performed) {
        // Point i sits at 10 MHz × (i+1) at −10 − 0.25·i dBm, so three points give 10, 20 and 30
        // MHz at −10, −10.25 and −10.5 dBm; every point carries the profile's pass.
        for (int i = 0; i < profile.points; ++i) {
            TestPoint point;
            point.frequency = 10e6 * (i + 1);
            point.actual_val = -10.0 - 0.25 * i;
            point.pass = profile.passed;
            testPoints.append(point);
        }
    }
}

void ReportedTest::writeReport(ReportDocument* document)
{
    // Counted so tests can see how many times a builder asked for this section.
    ++sectionsWritten;
    document->beginTable({{QStringLiteral("Frequency (MHz)"), 30},
                          {QStringLiteral("Measured (dBm)"), 30},
                          {QStringLiteral("Result"), 40}},
                         true, true);
    for (const TestPoint& point : qAsConst(testPoints)) {
        document->addRow({QString::asprintf("%.2f", point.frequency / 1e6),
                          QString::asprintf("%.2f", point.actual_val),
                          point.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
    if (!chart)
        return;
    MiniPlot plot;
    plot.setTitle(name);
    plot.setXLabel(QStringLiteral("Frequency (MHz)"));
    plot.setYLabel(QStringLiteral("Level (dBm)"));
    QList<int> x;
    QList<double> data, lower, upper;
    for (const TestPoint& point : qAsConst(testPoints)) {
        x.append(static_cast<int>(point.frequency / 1e6));
        data.append(point.actual_val);
        // Fixed limits of −15 and −5 dBm bracket the synthesized levels for up to 21 points.
        lower.append(-15.0);
        upper.append(-5.0);
    }
    plot.setXValues(x);
    plot.setData(data);
    plot.setLowerLimits(lower);
    plot.setUpperLimits(upper);
    document->addImage(plot.grab().toImage(), 1.0);
}
