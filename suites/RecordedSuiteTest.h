// Base of the suites' tests that fill the session's raw results record: the catalogue's facts
// of the class, the "Missing ..." lines of its equipment roles, and the record, which a run
// fills in a staged copy that goes back into the session's record only at the run's normal
// end: the values of an aborted or early-ended run never reach the results file.
#pragma once

#include "core/StandardType.h"
#include "session/CalTest.h"
#include "session/RizovOziData.h"

#include <optional>
#include <vector>

struct TestClassInfo;

class RecordedSuiteTest : public CalTest
{
    Q_OBJECT

protected:
    // argument: the catalogue entry's (channel, port or option); equipment: the roles the
    // equipment check asks for, in the order of its lines.
    RecordedSuiteTest(Bench* bench, Preferences* prefs, const TestClassInfo& row, int argument,
                      RizovOziData* results, std::vector<StandardType> equipment);

    // Appends "Missing <role>\n" to missingText for each absent role of the list, in its order.
    void appendMissingEquipment();

    // For run(): a fresh copy of the session's record to fill.
    RizovOziData& stageRecord();
    // For run(), at its normal end: the points become the test's, the staged record the
    // session's, then the record is saved and the run reported finished (CalTest::finishRun).
    void completeRun(QVector<TestPoint> points);
    // completeRun but for testJustFinished, which the run then emits itself.
    void storeRun(QVector<TestPoint> points);
    // For a run that ends early: the staged copy is dropped, the session's record stays as it
    // was.
    void dropStagedRecord() { staged.reset(); }

    RizovOziData* results; // the session's record, not owned

private:
    std::vector<StandardType> equipment;
    std::optional<RizovOziData> staged;
};
