#include "session/CalibrationSession.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"
#include "instruments/DutWrapper.h"
#include "report/ReportRequests.h"
#include "session/CalTest.h"
#include "session/RizovOziData.h"
#include "session/SessionCatalogue.h"
#include "session/SessionFile.h"
#include "session/StaleCalFiles.h"
#include "session/TestLimitsFile.h"

#include <QtDebug>

namespace {

SessionFile::Target sessionFileTarget(CalibrationSession& session, FacilityEntry& facility)
{
    const quint32 serial = session.dutSerialNumber();
    // A wrapper that is not open (or a JDLT-7 without its typed serial) holds no unit.
    const bool unitConnected = serial != 0 && isDutOpen(session.bench, session.deviceName);
    return {deviceModelName(session.deviceName),
            serial,
            facility,
            session.tests,
            &session.measuredUnit,
            unitConnected};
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
        // Called by the run on its worker at its normal end, before it signals that it finished:
        // the record then holds everything the run stored; the serial is the DUT's at its start.
        for (CalTest* test : qAsConst(tests)) {
            if (test->writesResultsRecord) {
                test->saveResultsRecord = [this](quint32 serial, QString* error) {
                    return writeResultsRecord(serial, error);
                };
                test->dutSerial = [this] { return dutSerialNumber(); };
            }
        }
    }
    // A run starts once the equipment check has found the DUT: the texts its wrapper then holds
    // name the unit measured. The chamber lines measure fixtures, which have no serial.
    if (!isChamberLine(deviceName)) {
        for (CalTest* test : qAsConst(tests)) {
            test->runStarting = [this] {
                const DutTexts unit = dutTexts(*this);
                if (namesAUnit(unit))
                    measuredUnit = unit;
            };
        }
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

bool CalibrationSession::writeResultsRecord(quint32 serial, QString* error)
{
    RizovOziData* record = resultsRecord();
    return record == nullptr || saveResultsTable(serial, *record, error);
}

bool CalibrationSession::saveSessionFile(FacilityEntry* facility, const QString& path)
{
    if (facility == nullptr || !SessionFile::save(sessionFileTarget(*this, *facility), path))
        return false;
    rememberSavedWork(facility);
    return true;
}

bool CalibrationSession::loadSessionFile(FacilityEntry* facility, const QString& path)
{
    bool whole = false;
    if (facility == nullptr ||
        !SessionFile::load(sessionFileTarget(*this, *facility), path, &whole))
        return false;
    // Information loaded without its tests leaves the tests' results as unsaved as they were.
    if (whole)
        rememberSavedWork(facility);
    return true;
}

bool CalibrationSession::hasUnsavedWork(FacilityEntry* facility)
{
    // A running test's points are the worker's until it ends; its run is not saved anyway.
    if (isAnyTestRunning())
        return true;
    return facility != nullptr &&
           SessionFile::workState(sessionFileTarget(*this, *facility)) != m_savedWork;
}

void CalibrationSession::rememberSavedWork(FacilityEntry* facility)
{
    if (facility != nullptr && !isAnyTestRunning())
        m_savedWork = SessionFile::workState(sessionFileTarget(*this, *facility));
}

bool CalibrationSession::manualSaveSession(FacilityEntry* facility)
{
    const QString path =
        prompts().getSaveFileName(nullptr, QStringLiteral("Save calibration session"),
                                  SessionFile::sessionsFolder() + defaultSessionFileName(),
                                  QStringLiteral("JSON Files (*.json)"));
    return saveSessionFile(facility, path);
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
        qCDebug(lcSession) << "Autosave left to the running test's completion";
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
