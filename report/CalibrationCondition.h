// What a session's tests say about the condition of the unit: whether every required test was
// done, whether every test passed, and up to which frequency the calibration is limited. Only
// counted tests (neither internal nor marked not applicable) take part. The report's title
// banner and the certificate's "Condition Completed" line both follow it.
#pragma once

#include <QList>
#include <QString>

class CalTest;

class CalibrationCondition
{
public:
    // Walks the tests once in tab order; the last frequency-limited test gives the limit.
    static CalibrationCondition of(const QList<CalTest*>& tests);

    static bool isCounted(const CalTest& test);

    // The report's condition: "Limited Calibration" when a required test was not done or a
    // test is frequency-limited; else empty for a new device; else "Data as Completed" for an
    // adjusted unit; else "No Adjustment was Required" when every test passed; else "Data as
    // Received".
    QString reportText(bool newDevice, bool unitAdjusted) const;

    // The certificate's condition of the unit as completed: "In Tolerance" only when every
    // required test was done, none is limited and every test that was performed passed (an
    // optional test left out says nothing against the unit); otherwise the report's own text for
    // a unit that is neither new nor adjusted.
    QString certificateText() const;

    bool isLimited() const { return !allRequiredDone || frequencyLimited; }

    bool allRequiredDone = true;
    // Every counted test passed; one that was not performed has not passed.
    bool allPassed = true;
    // Every counted test that was performed passed.
    bool allPerformedPassed = true;
    bool frequencyLimited = false;
    double limitHz = 0.0;
};
