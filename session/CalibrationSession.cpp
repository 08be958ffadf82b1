#include "session/CalibrationSession.h"

#include "core/PromptService.h"
#include "report/ReportRequests.h"
#include "session/CalTest.h"
#include "instruments/DutWrapper.h"
#include "session/RizovOziData.h"
#include "session/SessionCatalogue.h"
#include "session/SessionFile.h"
#include "session/StaleCalFiles.h"
#include "session/TestLimitsFile.h"

#include <QtDebug>

namespace {

SessionFile::Target sessionFileTarget(CalibrationSession& session, FacilityEntry& facility)
{
    return {deviceModelName(session.deviceName), session.dutSerialNumber(), facility,
            session.tests};
}

} // namespace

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

void CalibrationSession::testsCreated()
{
    if (m_testsCreated)
        return;
    m_testsCreated = true;
    if (resultsRecord() != nullptr) {
        // Queued behind the test's own completion slot, which waits for the worker first: the
        // record then holds everything the run stored.
        for (CalTest* test : qAsConst(tests))
            QObject::connect(test, &CalTest::testJustFinished, test,
                             [this, test] { writeResultsRecord(test); });
    }
    const SessionInfo* info = SessionCatalogue::find(deviceName);
    if (info != nullptr && info->runsCalFileCleanup)
        removeStaleCalFiles();
}

bool CalibrationSession::isAnyTestRunning() const
{
    return SessionFile::anyRunning(tests);
}

RizovOziData* CalibrationSession::resultsRecord()
{
    return nullptr;
}

void CalibrationSession::writeResultsRecord(CalTest* test)
{
    RizovOziData* record = resultsRecord();
    QString errorText;
    if (record != nullptr && !saveResultsTable(dutSerialNumber(), *record, &errorText))
        test->appendTestText(errorText);
}

bool CalibrationSession::saveSessionFile(FacilityEntry* facility, const QString& path)
{
    return facility != nullptr && SessionFile::save(sessionFileTarget(*this, *facility), path);
}

bool CalibrationSession::loadSessionFile(FacilityEntry* facility, const QString& path)
{
    return facility != nullptr && SessionFile::load(sessionFileTarget(*this, *facility), path);
}

void CalibrationSession::manualSaveSession(FacilityEntry* facility)
{
    const QString path =
        prompts().getSaveFileName(nullptr, QStringLiteral("Save calibration session"),
                                  SessionFile::sessionsFolder() + defaultSessionFileName(),
                                  QStringLiteral("JSON Files (*.json)"));
    saveSessionFile(facility, path);
}

void CalibrationSession::manualLoadSession(FacilityEntry* facility)
{
    const QString path = prompts().getOpenFileName(
        nullptr, QStringLiteral("Open calibration session"), SessionFile::sessionsFolder(),
        QStringLiteral("JSON Files (*.json)"));
    loadSessionFile(facility, path);
}

void CalibrationSession::autoSaveSession(FacilityEntry* facility)
{
    // A test still running autosaves when it completes; its points cannot be read before.
    if (isAnyTestRunning()) {
        qInfo() << "Autosave left to the running test's completion";
        return;
    }
    const QString folder = SessionFile::sessionsFolder();
    // A new name never takes over the autosave file of an earlier session of the same second.
    if (m_autosaveFileName.isEmpty())
        m_autosaveFileName = SessionFile::unusedFileName(folder, defaultSessionFileName());
    saveSessionFile(facility, folder + m_autosaveFileName);
}

QString CalibrationSession::defaultSessionFileName()
{
    return SessionFile::defaultFileName(dutSerialNumber(), SessionFile::now());
}

quint32 CalibrationSession::dutSerialNumber()
{
    return static_cast<quint32>(dutWrapperFor(bench, deviceName).serialNumber());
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
