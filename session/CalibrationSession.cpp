#include "session/CalibrationSession.h"

#include "session/CalTest.h"
#include "session/TestLimitsFile.h"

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

bool CalibrationSession::loadTestLimits()
{
    return TestLimitsFile::load(tests, deviceName);
}

int CalibrationSession::limitedTestCount() const
{
    return TestLimitsFile::limitedTestCount(tests);
}
