#include "session/CalibrationSession.h"

#include "report/ReportRequests.h"
#include "session/CalTest.h"

CalibrationSession::CalibrationSession(DeviceName kind, Preferences* prefs)
    : preferences(prefs), deviceName(kind)
{
}

CalibrationSession::~CalibrationSession()
{
    // No worker may outlive the test it runs, nor any test the bench it points to.
    stopTests();
    for (CalTest* test : qAsConst(tests))
        delete test;
}

void CalibrationSession::stopTests()
{
    for (CalTest* test : qAsConst(tests)) {
        if (test != nullptr)
            test->stopThreads();
    }
}

void CalibrationSession::printCalibrationReport(FacilityInfo* info, bool newDevice,
                                                bool unitAdjusted)
{
    requestCalibrationReport(*this, info, newDevice, unitAdjusted);
}

void CalibrationSession::printCalibrationCert(FacilityInfo* info)
{
    requestCalibrationCert(*this, info);
}
