#include "session/CalTest.h"

#include "core/LogCategories.h"
#include "core/Preferences.h"
#include "core/PromptService.h"
#include "core/WorkerPrompts.h"
#include "instruments/Bench.h"
#include "instruments/lab/CTestEquipment.h"
#include "session/SetupPictures.h"
#include "session/TestCatalogue.h"
#include "session/test_widget.h"

#include "vt_os.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// How long a wait on the GUI thread sleeps between turns of the event loop.
constexpr std::chrono::milliseconds kWaitSlice{2};

constexpr int kAlertTones = 3;
constexpr unsigned kAlertToneHz = 440;
constexpr unsigned kAlertToneMs = 1000;
constexpr double kAlertPauseMs = 1000.0;

} // namespace

CalTest::CalTest(Bench* bench, Preferences* prefs, const QString& name, QString limitsName,
                 int nLimits, bool isInternal, bool reviewOnFail, bool isFrequencyLimited,
                 bool required)
    : name(name), bench(bench), isFrequencyLimited(isFrequencyLimited), isInternal(isInternal),
      reviewOnFail(reviewOnFail), required(required), prefs(prefs),
      limitsName(std::move(limitsName)), nLimits(nLimits)
{
    page = new test_widget;
    ownedPage = page;
    connect(page, &test_widget::startTestClicked, this, &CalTest::startTest);
    connect(page, &test_widget::abortTestClicked, this, &CalTest::abortTest);
    connect(this, &CalTest::addText, this, &CalTest::appendTestText, Qt::QueuedConnection);
    connect(this, &CalTest::testJustFinished, this, &CalTest::testCompleted);
    connect(this, &CalTest::workerWarning, this, &CalTest::askWorkerWarning,
            Qt::BlockingQueuedConnection);
}

CalTest::CalTest(Bench* bench, Preferences* prefs, const TestClassInfo& row, int argument)
    : CalTest(bench, prefs, TestCatalogue::title(row, argument), QString::fromLatin1(row.limitsKey),
              row.limitCount, row.isInternal, row.reviewOnFail, row.isFrequencyLimited,
              row.required)
{
    frequencyLimit = row.frequencyLimit;
    page->setSetupImage(TestCatalogue::setupPicture(row, argument),
                        TestCatalogue::setupInput(row, argument));
    page->setEstimatedTime(QString::fromUtf8(row.estimatedTime));
    page->setDescription(TestCatalogue::description(row, argument));
}

CalTest::~CalTest()
{
    if (worker.joinable()) {
        // The concrete test is already destroyed, so its prompt slots must not run: drop the
        // calls the worker waits on (it then sees their default answers) until it has ended.
        stopping = true;
        abortRequested = true;
        while (!workerFinished())
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        worker.join();
    }
    stopAlert();
    delete ownedPage.data();
}

void CalTest::fromJson(const QJsonObject& object)
{
    if (isRunning()) {
        qCWarning(lcSession) << "Session file not applied to test" << name << "while it runs";
        return;
    }
    name = object.value(QStringLiteral("name")).toString();
    testPerformed = object.value(QStringLiteral("testPerformed")).toBool();
    isFrequencyLimited = object.value(QStringLiteral("isFrequencyLimited")).toBool();
    frequencyLimit = object.value(QStringLiteral("frequencyLimit")).toDouble();
    notApplicable = object.value(QStringLiteral("notApplicable")).toBool();

    const QJsonArray points = object.value(QStringLiteral("testPoints")).toArray();
    QVector<TestPoint> restored;
    restored.reserve(points.size());
    for (const QJsonValue& value : points) {
        TestPoint point;
        point.fromJson(value.toObject());
        restored.append(point);
    }
    testPoints = restored;

    // The verdict follows from the restored points, and the tab and visibility stay those the
    // session gave this test: a file cannot hide a failed required test or recolour another tab.
    passed = testPerformed && pointsPass(testPoints);
    const bool filePassed = object.value(QStringLiteral("passed")).toBool();
    if (filePassed != passed)
        qCWarning(lcSession) << "Session file: test" << name << "says passed" << filePassed
                             << "but its points give" << passed;
    if (object.contains(QStringLiteral("tabID")) &&
        object.value(QStringLiteral("tabID")).toInt() != tabId)
        qCWarning(lcSession) << "Session file: test" << name << "says tab"
                             << object.value(QStringLiteral("tabID")).toInt() << "but it is tab"
                             << tabId;
    if (object.value(QStringLiteral("isInternal")).toBool() != isInternal)
        qCWarning(lcSession) << "Session file: test" << name << "says internal"
                             << object.value(QStringLiteral("isInternal")).toBool() << "but it is"
                             << isInternal;

    // The page shows what the file holds, never a result of the session it replaces.
    if (testPerformed)
        page->setResult(passed, reviewOnFail);
    else
        page->setNotPerformed();
    page->setStartEnabled(true);
    page->setAbortEnabled(false);
    emit updateButtonStatus(tabId, passed, testPerformed, reviewOnFail);
}

void CalTest::toJson(QJsonObject& object) const
{
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("tabID"), tabId);
    object.insert(QStringLiteral("passed"), passed);
    object.insert(QStringLiteral("testPerformed"), testPerformed);
    object.insert(QStringLiteral("isFrequencyLimited"), isFrequencyLimited);
    object.insert(QStringLiteral("frequencyLimit"), frequencyLimit);
    object.insert(QStringLiteral("isInternal"), isInternal);
    object.insert(QStringLiteral("notApplicable"), notApplicable);
    QJsonArray points;
    for (const TestPoint& point : testPoints) {
        QJsonObject p;
        point.toJson(p);
        points.append(p);
    }
    object.insert(QStringLiteral("testPoints"), points);
}

void CalTest::saveGrid(QJsonObject&) const {}

void CalTest::loadGrid(const QJsonObject&) {}

void CalTest::saveErrorTerms(QJsonObject&) const {}

void CalTest::loadErrorTerms(const QJsonObject&) {}

void CalTest::saveDeltaTest(QJsonObject&) const {}

void CalTest::loadDeltaTest(const QJsonObject&) {}

bool CalTest::loadLimits(const QJsonObject& entry)
{
    if (entry.value(QStringLiteral("name")).toString() != limitsName)
        return false;
    const QJsonArray values = entry.value(QStringLiteral("limits")).toArray();
    if (values.size() != nLimits)
        return false;
    limits.resize(values.size());
    for (int i = 0; i < values.size(); ++i)
        limits[i] = values.at(i).toDouble();
    if (prefs != nullptr && prefs->isProduction) {
        for (double& limit : limits)
            limit = deriveTestLimit(limit);
    }
    return true;
}

double CalTest::deriveTestLimit(double fileLimit)
{
    return fileLimit;
}

void CalTest::beforeEnable() {}

void CalTest::interruptWorker() {}

bool CalTest::pointsPass(const QVector<TestPoint>& points)
{
    if (points.isEmpty())
        return false;
    for (const TestPoint& point : points) {
        if (!point.pass)
            return false;
    }
    return true;
}

void CalTest::startTest()
{
    page->setStartEnabled(false);
    waitForWorker();
    if (benchInUse && benchInUse()) {
        prompts().warning(page, QStringLiteral("Warning"),
                          tr("Another test is running. Start this test when it has ended."));
        page->setStartEnabled(true);
        return;
    }
    if (!checkEquipment(true)) {
        emit dutDisconnected();
        page->setStartEnabled(true);
        return;
    }
    if (runStarting)
        runStarting();
    // The bench is cabled as the page's set-up picture shows.
    cableSetupStep(1);
    // A request that no run consumed (Abort pressed after the last check, or with no run) must
    // not stop this run.
    abortRequested = false;
    {
        std::lock_guard<std::mutex> lock(threadMutex);
        workerDone = false;
    }
    worker = std::thread(&CalTest::runOnWorker, this);
}

bool CalTest::cableSetupStep(int step)
{
    return cableSetup(page->setupImage(), step);
}

bool CalTest::cableSetup(const QString& pictureOrName, int step)
{
    // A set-up names an instrument by its role ("sigGen"): the cables go to the instrument the
    // station has in that role.
    std::map<std::string, std::string> instrumentFor;
    if (bench != nullptr) {
        for (int r = 0; r < kFirstPassiveStandard; ++r) {
            const auto role = static_cast<StandardType>(r);
            const CTestEquipment* item = bench->equipmentForRole(role);
            if (item != nullptr && !item->resourceName.isEmpty())
                instrumentFor[standardTypeKey(role).toStdString()] =
                    item->resourceName.toStdString();
        }
    }
    if (!setupDutPort.isEmpty())
        instrumentFor["dut"] = setupDutPort.toStdString();
    return SetupPictures::cable(pictureOrName, step, instrumentFor);
}

void CalTest::abortTest()
{
    abortRequested = true;
    if (!worker.joinable()) {
        // No run will consume the request: drop it so the next start is not stopped by it.
        abortRequested = false;
        page->setStartEnabled(true);
        return;
    }
    interruptWorker();
    waitForWorker();
    if (abortRequested.exchange(false)) {
        // The run ended without seeing the request; its completion, if any, follows from the
        // queue (or has already been shown).
        page->setStartEnabled(true);
        return;
    }
    if (bench != nullptr)
        bench->mzDevice.abortIfOpen();
    page->setStartEnabled(true);
    emit addText(tr("Test aborted"));
}

void CalTest::testCompleted()
{
    // The worker emitted this as its last action; once it has ended, what it wrote is ours.
    waitForWorker();

    passed = pointsPass(testPoints);
    testPerformed = true;
    page->setResult(passed, reviewOnFail);
    page->setStartEnabled(true);
    page->setAbortEnabled(false);
    emit updateButtonStatus(tabId, passed, testPerformed, reviewOnFail);

    if (prefs != nullptr && prefs->isTestEndedAlert)
        startAlert();
    if (prefs != nullptr && prefs->isAutosaveSessions)
        emit saveSession();
}

void CalTest::appendTestText(const QString& line)
{
    page->appendOutput(line);
}

void CalTest::stopThreads()
{
    if (worker.joinable()) {
        stopping = true;
        abortRequested = true;
        interruptWorker();
        waitForWorker();
        abortRequested = false;
        stopping = false;
        page->setStartEnabled(true);
        page->setAbortEnabled(false);
    }
    stopAlert();
}

bool CalTest::consumeAbortRequest()
{
    return abortRequested.exchange(false);
}

bool CalTest::promptsAllowed() const
{
    return !abortRequested && !stopping;
}

bool CalTest::waitMs(double ms)
{
    using Clock = std::chrono::steady_clock;
    const auto end =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(std::max(0.0, ms) * vtos::timeScale()));
    // Short slices, so that an abort or a closing page is seen within a few milliseconds.
    constexpr std::chrono::milliseconds kSlice{5};
    while (promptsAllowed()) {
        const auto now = Clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kSlice));
    }
    return false;
}

void CalTest::askWorkerWarning(const QString& title, const QString& text)
{
    if (promptsAllowed())
        prompts().warning(page, title, text);
}

void CalTest::finishRun()
{
    storeRunResults();
    emit testJustFinished();
}

void CalTest::storeRunResults()
{
    QString error;
    if (writesResultsRecord && saveResultsRecord && !saveResultsRecord(runSerial, &error))
        emit addText(error);
}

void CalTest::runOnWorker()
{
    // Every device wait of the run (sleeps, instrument reads) ends early on Abort or a closing
    // page; the operation then returns its failure value and the run sees the request. Device
    // warnings raised on this worker are asked on the page, or answered by default after an abort.
    const vtos::ThreadCancelScope cancel([this] { return !promptsAllowed(); });
    WorkerPrompts::setThreadAsker(
        [this](const QString& title, const QString& text) { emit workerWarning(title, text); });
    runSerial = dutSerial ? dutSerial() : 0;
    try {
        run();
    } catch (const std::exception& e) {
        // A run that cannot go on completes as failed with what it knows, like any run that
        // cannot measure; an exception must not end the program.
        emit addText(tr("Test stopped: %1").arg(QString::fromLocal8Bit(e.what())));
        testPoints.clear();
        emit testJustFinished();
    }
    WorkerPrompts::setThreadAsker({});
    {
        std::lock_guard<std::mutex> lock(threadMutex);
        workerDone = true;
    }
    threadChanged.notify_all();
}

bool CalTest::workerFinished()
{
    std::unique_lock<std::mutex> lock(threadMutex);
    return threadChanged.wait_for(lock, kWaitSlice, [this] { return workerDone; });
}

void CalTest::waitForWorker()
{
    // Turning the event loop answers a prompt the worker may be waiting in; user input stays
    // queued so that nothing else is started meanwhile.
    while (worker.joinable() && !workerFinished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A completion handled while turning the loop may already have waited for it.
    if (worker.joinable())
        worker.join();
}

void CalTest::startAlert()
{
    // One alert at a time: a second completion waits for the first alert to end.
    if (alertThread.joinable())
        alertThread.join();
    {
        std::lock_guard<std::mutex> lock(threadMutex);
        alertCutShort = false;
    }
    alertThread = std::thread([this] {
        for (int tone = 0; tone < kAlertTones; ++tone) {
            vtos::beep(kAlertToneHz, kAlertToneMs);
            const std::chrono::duration<double, std::milli> pause(kAlertPauseMs *
                                                                  vtos::timeScale());
            std::unique_lock<std::mutex> lock(threadMutex);
            if (threadChanged.wait_for(lock, pause, [this] { return alertCutShort; }))
                return;
        }
    });
}

void CalTest::stopAlert()
{
    if (!alertThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(threadMutex);
        alertCutShort = true;
    }
    threadChanged.notify_all();
    alertThread.join();
}
