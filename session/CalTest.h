// Base of every test a session runs: its name, tab, page, results, points and limits, and the
// worker thread that runs the measurement and the thread of the end-of-test alert.
//
// Threads: the test lives on the GUI thread; run() executes on the worker. The worker talks to
// the GUI thread only through signals: addText (queued), testJustFinished (queued) and the
// concrete test's operator prompts, which are its own signals connected with
// Qt::BlockingQueuedConnection to its own slots; those slots ask through prompts() and answer
// their default without asking once promptsAllowed() is false. The abort request is the one
// member both threads touch while both run. The GUI thread never blocks on a worker: every wait
// for it turns the event loop, so a worker waiting in a prompt is always answered.
#pragma once

#include "session/TestPoint.h"
#include "session/test_widget.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Bench;
class QJsonObject;
struct TestClassInfo;
class ReportDocument;
struct Preferences;

class CalTest : public QObject
{
    Q_OBJECT

public:
    CalTest(Bench* bench, Preferences* prefs, const QString& name, QString limitsName, int nLimits,
            bool isInternal, bool reviewOnFail, bool isFrequencyLimited, bool required);
    // A test of a catalogued class: title, limits, flags, frequency limit and page texts from
    // its catalogue row; argument is the channel, port, line or option the session passes.
    CalTest(Bench* bench, Preferences* prefs, const TestClassInfo& row, int argument);
    ~CalTest() override;
    CalTest(const CalTest&) = delete;
    CalTest& operator=(const CalTest&) = delete;

    // Restores the test from its object in a session file.
    virtual void fromJson(const QJsonObject& object);
    // Takes the limits from the test's entry of the model's test-limit file; false when the entry
    // is not this test's or holds another number of limits.
    virtual bool loadLimits(const QJsonObject& entry);
    // The production-mode limit for a limit of the file; the file's own limit by default.
    virtual double deriveTestLimit(double fileLimit);
    // Rebuilds missingText; true when nothing is missing. probeDut asks the DUT wrapper to check
    // the device now instead of using its remembered state.
    virtual bool checkEquipment(bool probeDut) = 0;
    // Called by the session page before each checkEquipment(false).
    virtual void beforeEnable();
    // Writes this test's section body; called only for tests with at least one point.
    virtual void writeReport(ReportDocument* document) = 0;
    // The measurement, on the worker thread. Before each point: when consumeAbortRequest() is
    // true, return at once without touching testPoints and without testJustFinished. At the
    // normal end: assign the collected points to testPoints, then call finishRun() last.
    virtual void run() = 0;

    // Writes the test's object of a session file.
    void toJson(QJsonObject& object) const;

    // The keys some test classes keep in their session-file object besides those of toJson: the
    // session file calls each save hook after toJson and each load hook after fromJson, and the
    // classes with such keys override theirs. A load hook runs only for a file whose every value
    // has the type the program writes.
    virtual void saveGrid(QJsonObject& object) const;
    virtual void loadGrid(const QJsonObject& object);
    virtual void saveErrorTerms(QJsonObject& object) const;
    virtual void loadErrorTerms(const QJsonObject& object);
    virtual void saveDeltaTest(QJsonObject& object) const;
    virtual void loadDeltaTest(const QJsonObject& object);

    // Ends a running worker the way Abort does (prompts it asks meanwhile get their default
    // answer) and cuts a sounding alert short, turning the event loop while it waits. Whoever
    // deletes a test calls this first, while the concrete test is still whole.
    void stopThreads();
    // A worker has been started and not yet waited for.
    bool isRunning() const { return worker.joinable(); }

    // The completion rule: at least one point, and every point passed.
    static bool pointsPass(const QVector<TestPoint>& points);

    QString missingText;
    QString name;
    int tabId = -1;
    test_widget* page = nullptr;
    bool passed = false;
    bool testPerformed = false;
    bool notApplicable = false;
    QVector<TestPoint> testPoints;
    Bench* bench = nullptr;
    bool isFrequencyLimited = false;
    double frequencyLimit = 0.0; // Hz
    bool isInternal = false;
    bool reviewOnFail = false;
    bool required = false;
    Preferences* prefs = nullptr;
    // Whether a run of this test that ends normally stores the session's raw results record
    // (see TestClassInfo::writesRecord); a test that fills none of it never touches the file.
    bool writesResultsRecord = false;
    // Set by the session that holds a raw results record: stores it whole under the DUT's
    // serial, on the worker; false with the reason in `error` when the file could not be written.
    std::function<bool(quint32 serial, QString* error)> saveResultsRecord;
    // Set by the session: the serial its DUT wrapper keeps. Read when a run starts, so that a
    // wrapper closed by a device error during the run does not name the results file.
    std::function<quint32()> dutSerial;
    // Set by the session: called on the GUI thread when a run starts, once the equipment check
    // has found the DUT, so that the session knows the unit the results are measured on.
    std::function<void()> runStarting;
    QString limitsName;
    int nLimits = 0;
    QVector<double> limits;
    // Set by the session page: whether another test of the session is running, which leaves
    // the bench to that test.
    std::function<bool()> benchInUse;
    // Where the set-up pictures' DUT box ("dut") stands on the bench, as "@<family>": set by
    // the session builder from its kind (setupDutBox); empty: at the bench port "dut".
    QString setupDutPort;

signals:
    void testJustFinished();
    void addText(const QString& line);
    void updateButtonStatus(int tabId, bool passed, bool performed, bool reviewOnFail);
    void resetUpdateButtonStatus(int tabId);
    void saveSession();
    void dutDisconnected();
    // A device wrapper's warning from the worker (blocking queued to askWorkerWarning).
    void workerWarning(const QString& title, const QString& text);

public slots:
    void startTest();
    void abortTest();
    void testCompleted();
    void appendTestText(const QString& line);

protected:
    // For run(): whether an abort was requested; the request is consumed.
    bool consumeAbortRequest();
    // For the prompt slots: false while an abort or a shutdown waits for the worker; the slot
    // then leaves its default answer and asks nothing.
    bool promptsAllowed() const;
    // For run(): a device wait of the given milliseconds (at the platform's time scale) that
    // ends early when an abort or a shutdown is requested; true when it waited the whole time.
    // The request is left for the next consumeAbortRequest().
    bool waitMs(double ms);
    // For run(), at its normal end once testPoints holds the run's points: a test that writes
    // the raw results record stores it (a failed write goes to the output pane, the run goes
    // on), then testJustFinished() is emitted. Runs that stop early call neither.
    void finishRun();
    // The first half of finishRun, for a run that has more to do between storing its results
    // and reporting itself finished: stores the record as finishRun does.
    void storeRunResults();
    // For the prompt slots that ask the operator to re-cable: once answered, the bench is
    // cabled as step n of the page's set-up picture shows (step 1 is cabled at the start).
    bool cableSetupStep(int step);
    // The same for a set-up the page's picture does not name (a picture or a set-up name).
    bool cableSetup(const QString& pictureOrName, int step);

    // Called on the GUI thread by abortTest and stopThreads once the abort is requested and
    // before they wait for the worker: a test whose run can sit in a long device call that no
    // wait of the platform ends (a whole analyzer sweep) ends that call here. Nothing by default.
    virtual void interruptWorker();

    // Set by the GUI thread, polled and cleared by the worker.
    std::atomic<bool> abortRequested{false};

private slots:
    void askWorkerWarning(const QString& title, const QString& text);

private:
    void runOnWorker();
    bool workerFinished();
    void waitForWorker();
    void startAlert();
    void stopAlert();

    QPointer<test_widget> ownedPage;
    std::atomic<bool> stopping{false};
    quint32 runSerial = 0; // the worker's: the DUT serial when the run started
    std::mutex threadMutex;
    std::condition_variable threadChanged;
    bool workerDone = true;     // guarded by threadMutex
    bool alertCutShort = false; // guarded by threadMutex
    std::thread alertThread;
    std::thread worker;
};
