/*
 * Keeps a run's writes away from the session's record until the run ends normally. stageRecord
 * copies the record, the run fills the copy, and storeRun copies it back, drops it and stores the
 * results.
 */
#include "suites/RecordedSuiteTest.h"

#include "instruments/Bench.h"

RecordedSuiteTest::RecordedSuiteTest(Bench* bench, Preferences* prefs, const TestClassInfo& row,
                                     int argument, RizovOziData* results,
                                     std::vector<StandardType> equipment)
    : CalTest(bench, prefs, row, argument), results(results), equipment(std::move(equipment))
{
}

void RecordedSuiteTest::appendMissingEquipment()
{
    for (StandardType role : equipment) {
        // Roles numbered below kFirstPassiveStandard are looked up as bench instruments, and the
        // rest as passive devices.
        const bool present = int(role) < kFirstPassiveStandard
                                 ? bench->equipmentForRole(role) != nullptr
                                 : bench->passiveDeviceForType(role) != nullptr;
        if (!present)
            missingText += QStringLiteral("Missing ") + standardTypeName(role) + QLatin1Char('\n');
    }
}

RizovOziData& RecordedSuiteTest::stageRecord()
{
    // emplace replaces any copy left from an earlier run, so each run starts from the session's
    // record as it stands now.
    staged.emplace(*results);
    return *staged;
}

void RecordedSuiteTest::completeRun(QVector<TestPoint> points)
{
    storeRun(std::move(points));
    emit testJustFinished();
}

void RecordedSuiteTest::storeRun(QVector<TestPoint> points)
{
    testPoints = std::move(points);
    // With nothing staged, the session's record is left untouched.
    if (staged)
        results->copyImageFrom(*staged);
    staged.reset();
    storeRunResults();
}
