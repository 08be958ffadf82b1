/*
 * Asks the operator for both ports' gage readings through a blocking queued signal, so the dialog
 * runs on the GUI thread while run waits. Each port becomes one point, judged strictly inside plus
 * or minus the first limit. The value judged is also written to the results record's Gage
 * Connector section.
 */
#include "suites/generators/TestGageConnector_YLM700.h"

#include "core/PromptService.h"
#include "report/ReportDocument.h"
#include "session/RizovOziData.h"

#include <limits>

TestGageConnector_YLM700::TestGageConnector_YLM700(Bench* bench, Preferences* prefs,
                                                   RizovOziData* results)
    : YlmTest(bench, prefs, results, "TestGageConnector_YLM700")
{
    // With a blocking queued connection, emit getReadings() in run returns only after
    // askForReadings has finished on this object's thread. The readings are therefore filled
    // before run reads them.
    connect(this, &TestGageConnector_YLM700::getReadings, this,
            &TestGageConnector_YLM700::askForReadings, Qt::BlockingQueuedConnection);
}

TestGageConnector_YLM700::~TestGageConnector_YLM700()
{
    // The worker may wait in the dialog's blocking call: end it while the dialog still exists.
    stopThreads();
}

void TestGageConnector_YLM700::askForReadings()
{
    // Clearing first means a dialog that is never shown leaves both readings invalid, so both
    // ports fail.
    readings[0] = {};
    readings[1] = {};
    if (!promptsAllowed())
        return;
    prompts().exec(&dialog);
    for (int port = 1; port <= 2; ++port) {
        GageReading& r = readings[port - 1];
        r.valid = dialog.reading(port, &r.inches);
    }
}

void TestGageConnector_YLM700::run()
{
    // A missing limit is NaN, and every comparison then fails, so both ports fail.
    const double a = limits.value(0, std::numeric_limits<double>::quiet_NaN());
    if (!warmEnough())
        return;
    emit getReadings();
    if (consumeAbortRequest())
        return;
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("Gage Connector");
    QVector<TestPoint> points;
    for (int port = 1; port <= 2; ++port) {
        const GageReading& reading = readings[port - 1];
        // An empty or unreadable entry is no reading: recorded as 0, failed.
        const double r = reading.valid ? reading.inches : 0.0;
        TestPoint point;
        point.min_val = -a;
        point.max_val = a;
        point.actual_val = r;
        // The bounds are strict: with a 0.002 limit, 0.0015 passes but 0.002 fails.
        point.pass = reading.valid && -a < r && r < a;
        point.uses_min = true;
        point.uses_max = true;
        points.append(point);
        // The record keeps the judged value, 0 for a missing reading, at index 0 for port 1 and 1
        // for port 2.
        record.setValue(section, port - 1, r);
        emit addText(
            QString::asprintf("Port %d: %.4f\" %s", port, r, point.pass ? "pass" : "fail"));
    }
    completeRun(points);
}

void TestGageConnector_YLM700::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Port"), 25.0f},
                          {QStringLiteral("Protrusion/recession\n(inches)"), 25.0f},
                          {QStringLiteral("Test Limit\n(inches)"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    const double limit = limits.value(0, std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < testPoints.size(); ++i) {
        const TestPoint& p = testPoints[i];
        document->addRow({QString::asprintf("Port %d", i + 1),
                          QString::asprintf("%.4f", p.actual_val),
                          QString::asprintf("+/- %.3f", limit),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
