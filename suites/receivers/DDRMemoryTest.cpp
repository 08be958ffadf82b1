/*
 * Runs the unit's own exhaustive memory check and reports it as one pass or fail point. The
 * accepted device types and the refusal line come from a table keyed by class name. A unit of
 * another type ends the run with the refusal line and no points.
 */
#include "suites/receivers/DDRMemoryTest.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {

const DDRMemoryPlan& ddrMemoryPlan(const char* className)
{
    static const DDRMemoryPlan plans[] = {
        {"TestDDRMemory_MZ700", {1, 2}, "Test must be run on an MZ700B or MZ700C."},
        {"TestDDRMemory_MZ860", {3}, "Test must be run on an MZ860B."},
    };
    for (const DDRMemoryPlan& plan : plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    // An unknown class name stops the program; this fatal call does not return.
    qFatal("DDR memory class %s has no plan", className);
}

} // namespace

DDRMemoryTest::DDRMemoryTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                             const char* className)
    : ReceiverTest(bench, prefs, results, className, 0, ReceiverDut::Family::MZ, {}),
      plan(ddrMemoryPlan(className))
{
}

void DDRMemoryTest::writeReport(ReportDocument*) {}

void DDRMemoryTest::run()
{
    const int type = dut.deviceType();
    if (std::find(plan.acceptedTypes.begin(), plan.acceptedTypes.end(), type) ==
        plan.acceptedTypes.end()) {
        emit addText(QString::fromLatin1(plan.refusal));
        // No points are recorded for a refused unit.
        completeRun({});
        return;
    }
    emit addText(QStringLiteral("Running memory check..."));
    // The check ends early, failed, on Abort: its answer is then no result.
    const bool passed = dut.fullMemoryCheck();
    // An abort consumed here discards the check's answer. The run then ends without completeRun.
    if (consumeAbortRequest())
        return;
    emit addText(passed ? QStringLiteral("Pass") : QStringLiteral("Fail"));
    TestPoint point;
    point.pass = passed;
    completeRun({point});
}
