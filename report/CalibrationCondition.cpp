/*
 * Folds a session's tests into one condition in a single pass. Every flag starts true and
 * unlimited, and each flag is cleared by the first counted test that contradicts it. reportText
 * and certificateText then pick their wording from those flags.
 */
#include "report/CalibrationCondition.h"

#include "session/CalTest.h"

CalibrationCondition CalibrationCondition::of(const QList<CalTest*>& tests)
{
    CalibrationCondition condition;
    for (const CalTest* test : tests) {
        // Null, internal and not-applicable tests leave every flag untouched, so a list with none
        // counted reads as all done, all passed and unlimited.
        if (test == nullptr || !isCounted(*test))
            continue;
        // A test that was not performed has not passed either.
        if (!test->passed) {
            condition.allPassed = false;
            // An optional test that was skipped clears allPassed but not allPerformedPassed, which
            // is what lets the certificate still say In Tolerance.
            if (test->testPerformed)
                condition.allPerformedPassed = false;
        }
        if (!test->testPerformed && test->required)
            condition.allRequiredDone = false;
        if (test->isFrequencyLimited) {
            condition.frequencyLimited = true;
            condition.limitHz = test->frequencyLimit;
        }
    }
    return condition;
}

bool CalibrationCondition::isCounted(const CalTest& test)
{
    return !test.isInternal && !test.notApplicable;
}

QString CalibrationCondition::reportText(bool newDevice, bool unitAdjusted) const
{
    if (isLimited())
        return QStringLiteral("Limited Calibration");
    if (newDevice)
        return QString();
    if (unitAdjusted)
        return QStringLiteral("Data as Completed");
    if (allPassed)
        return QStringLiteral("No Adjustment was Required");
    return QStringLiteral("Data as Received");
}

QString CalibrationCondition::certificateText() const
{
    if (!isLimited() && allPerformedPassed)
        return QStringLiteral("In Tolerance");
    // The fallback is the report text for a unit neither new nor adjusted. A limited unit gets
    // Limited Calibration, and one with a failed performed test gets Data as Received.
    return reportText(false, false);
}
