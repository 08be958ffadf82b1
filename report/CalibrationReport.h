// The calibration report of a session: title banner with the condition, the General, Customer
// and Facility tables, the DUT component, test equipment and test summaries, then one section per
// performed test written by the test itself; saved as a PDF the operator names.
#pragma once

#include <QString>

class CalTest;
class CalibrationSession;
struct FacilityInfo;

// Builds the report and asks for the file. The tests listed in the summary lose the line breaks
// of their names for good. Returns whether a file was written: false when the operator cancelled
// or the file could not be written (which the operator has then been told).
bool writeCalibrationReport(CalibrationSession* session, const FacilityInfo* info,
                            const QString& model, const QString& serial, const QString& firmware,
                            bool newDevice, bool unitAdjusted);

// "Production Calibration Report" or "Calibration Report".
QString reportTitle(bool isProduction);
// The Facility table's Limitations value for a limit in Hz.
QString limitationText(double limitHz);
// A test's status in the summary: "Not Completed", "Passed", "Review" or "Failed".
QString testSummaryStatus(const CalTest& test);
