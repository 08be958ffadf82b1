// Base of the receiver suites' measuring tests: the catalogue's facts of the class, the DUT
// through ReceiverDut, the equipment check from a list of roles, and the session's raw results
// record, which a run fills in a staged copy that goes back into the session's record only at
// the run's normal end: an aborted run's values never reach the results file.
#pragma once

#include "core/StandardType.h"
#include "session/CalTest.h"
#include "session/RizovOziData.h"
#include "suites/receivers/ReceiverDut.h"

#include <optional>
#include <vector>

class ReceiverTest : public CalTest
{
    Q_OBJECT

public:
    // "Missing DUT\n", then "Missing <role>\n" for each absent item of the list, in its order.
    bool checkEquipment(bool probeDut) override;

protected:
    // argument: the catalogue entry's (the QDX7800's receiver channel, the MZ860's option).
    ReceiverTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                 int argument, ReceiverDut::Family family, std::vector<StandardType> equipment);

    // For run(): a fresh copy of the session's record to fill.
    RizovOziData& stageRecord();
    // For run(), at its normal end: the points become the test's, the staged record the
    // session's, then the record is saved and the run reported finished (CalTest::finishRun).
    void completeRun(QVector<TestPoint> points);
    // completeRun but for testJustFinished, which the run then emits itself.
    void storeRun(QVector<TestPoint> points);

    RizovOziData* results; // the session's record, not owned
    ReceiverDut dut;

private:
    std::vector<StandardType> equipment;
    std::optional<RizovOziData> staged;
};
