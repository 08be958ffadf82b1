// Everything that belongs to one DUT while its session page is open: the model's tests in tab
// order, the bench they work on, the operator's preferences and the kind of DUT. One subclass per
// model adds its tests and its raw results record.
#pragma once

#include "core/DeviceName.h"
#include "instruments/Bench.h"
#include "report/ReportRequests.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class CalTest;
class FacilityEntry;
class RizovOziData;
struct FacilityInfo;
struct Preferences;

class CalibrationSession
{
public:
    CalibrationSession(DeviceName kind, Preferences* prefs);
    // Stops every test's threads, then deletes the tests in list order, then the bench.
    virtual ~CalibrationSession();
    CalibrationSession(const CalibrationSession&) = delete;
    CalibrationSession& operator=(const CalibrationSession&) = delete;

    // Builds and saves the calibration report of the session, naming the DUT from its wrapper.
    virtual void printCalibrationReport(FacilityInfo* info, bool newDevice, bool unitAdjusted);
    // Builds and saves the certificate of calibration; the chamber lines have none.
    virtual void printCalibrationCert(FacilityInfo* info);

    // Ends every running test the way Abort does and waits for it, turning the event loop; to be
    // called before anything the tests use (the DUT wrappers, the lab equipment) is released.
    void stopTests();

    // Hands every limited test its entry of the model's test-limit file (TestLimitsFile); false,
    // with the reason logged, when one of them did not get its limits.
    bool loadTestLimits();
    // The number of distinct limits names among the tests that take limits.
    int limitedTestCount() const;

    // To be called once the tests exist, by whoever appended them (later calls do nothing): from
    // then on the raw results record, if the session holds one, is written whole at the normal
    // end of each run of a test that writes it, before the test signals that it finished
    // (CalTest::finishRun; a failed write is shown in that test's output pane), the unit a run
    // starts on becomes the measured unit, and the sessions whose device libraries keep
    // calibration files remove the stale ones now.
    void testsCreated();
    // Whether the worker of any of the session's tests is still running.
    bool isAnyTestRunning() const;
    // The raw results record the session holds; none unless the model keeps one.
    virtual RizovOziData* resultsRecord();

    // Session files. `facility` is the session page's Information page. Saving and loading
    // return whether the file was written or loaded; every failure is shown to the operator
    // except a cancelled dialog.
    bool saveSessionFile(FacilityEntry* facility, const QString& path);
    bool loadSessionFile(FacilityEntry* facility, const QString& path);
    // Returns whether the session was saved (false also for a cancelled dialog).
    bool manualSaveSession(FacilityEntry* facility);
    void manualLoadSession(FacilityEntry* facility);
    // Saves under the session's autosave name, fixed at its first autosave.
    void autoSaveSession(FacilityEntry* facility);
    QString defaultSessionFileName();
    // The serial number reported by the bench wrapper that serves the session's DeviceName.
    quint32 dutSerialNumber();
    // Empty before the first autosave.
    QString autosaveFileName() const { return m_autosaveFileName; }

    // Whether the Information page or a test's results changed since the session was last saved
    // or wholly loaded, or since rememberSavedWork(); a running test counts as work not saved.
    bool hasUnsavedWork(FacilityEntry* facility);
    // Takes the present state as the saved one (for a page that has just been built).
    void rememberSavedWork(FacilityEntry* facility);

    // Owned; filled once by the subclass constructor.
    QList<CalTest*> tests;
    Bench bench;
    Preferences* preferences = nullptr;
    DeviceName deviceName;
    // The unit the tests' results were measured on, which reports and certificates name: the DUT
    // a run last started on (when its wrapper named a unit), or the unit of the session file the
    // results were loaded from. An empty model when none is known (nothing run yet, or a file of
    // an older program): the documents then name the DUT as its wrapper holds it.
    DutTexts measuredUnit;

private:
    // On the worker of the test that ends; false with the reason when the file was not written.
    bool writeResultsRecord(quint32 serial, QString* error);

    QString m_autosaveFileName;
    bool m_testsCreated = false;
    // SessionFile::workState at the last save or whole load.
    QJsonObject m_savedWork;
};
