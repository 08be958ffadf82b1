/*
 * Runs the GPS check for each receiver class in its table. The worker asks the operator to connect
 * the antenna, then waits on a watcher thread that polls the unit's GPS state and reports lock,
 * discipline or time-out through signals. Slots on the receiving thread print progress and append
 * the single pass or fail point, which the worker hands to completeRun after the join.
 */
#include "suites/receivers/ReceiverGpsTest.h"

#include "core/PromptService.h"

#include "vt_os.h"

#include <QMessageBox>

#include <cstring>
#include <system_error>

namespace {

// Finds the class's row by exact name. A name with no row ends the program through qFatal, so the
// reference returned always points into the static table and can be held as the plan member for
// the object's whole life.
const GpsPlan& gpsPlan(const char* className)
{
    static const GpsPlan plans[] = {
        {"TestGPS_QDX7800", ReceiverDut::Family::QDX, "Connect GPS to QDX7800 SMA port."},
        {"TestGPS_MZ700", ReceiverDut::Family::MZ, "Connect GPS to MZ700A SMA port."},
        {"TestGPS_NV290", ReceiverDut::Family::NV, "Connect GPS to NV290 SMA port."},
        {"TestGPS_MZ860", ReceiverDut::Family::MZ, "Connect GPS to MZ860 SMA port."},
    };
    for (const GpsPlan& plan : plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    qFatal("GPS class %s has no plan", className);
}

constexpr int kGpsLocked = 1;
constexpr int kGpsDisciplined = 2;

} // namespace

ReceiverGpsTest::ReceiverGpsTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                 const char* className)
    : ReceiverTest(bench, prefs, results, className, 0, gpsPlan(className).family, {}),
      plan(gpsPlan(className))
{
    // This connection does not block, so the watcher keeps polling while the lock message is
    // printed.
    connect(this, &ReceiverGpsTest::GPSLocked, this, &ReceiverGpsTest::printLocked);
    connect(this, &ReceiverGpsTest::GPSDisciplined, this, &ReceiverGpsTest::handleDisciplined,
            Qt::BlockingQueuedConnection);
    connect(this, &ReceiverGpsTest::timeOut, this, &ReceiverGpsTest::testFailedTimeOut,
            Qt::BlockingQueuedConnection);
    connect(this, &ReceiverGpsTest::connectGPS, this, &ReceiverGpsTest::notifyToConnectGPS,
            Qt::BlockingQueuedConnection);
}

ReceiverGpsTest::~ReceiverGpsTest()
{
    // The worker joins the watcher on every path, so once it has ended no thread is left.
    stopThreads();
}

void ReceiverGpsTest::writeReport(ReportDocument*) {}

void ReceiverGpsTest::run()
{
    gpsPoints.clear();
    // Only handleDisciplined switches this off again, once the unit reports its timebase
    // disciplined.
    dut.setGpsTimebaseUpdate(true);
    emit connectGPS();
    // The emit returns only once the prompt is closed, so an abort made while it was open ends the
    // run before the watcher starts.
    if (consumeAbortRequest())
        return;
    emit addText(QStringLiteral("Waiting for lock..."));
    try {
        gpsWatcher = startWatcher();
    } catch (const std::system_error&) {
        emit addText(QStringLiteral("GPS watcher could not start."));
        completeRun({});
        return;
    }
    // While the worker waits here, the blocking slots fill gpsPoints. A watcher that ends without
    // a report leaves it empty, and completeRun then gets no point.
    gpsWatcher.join();
    if (consumeAbortRequest())
        return;
    completeRun(gpsPoints);
}

std::thread ReceiverGpsTest::startWatcher()
{
    return std::thread([this] { watchGpsState(); });
}

void ReceiverGpsTest::watchGpsState()
{
    // The watcher's sleeps end early on Abort or a closing page, as the worker's do.
    const vtos::ThreadCancelScope cancel([this] { return !promptsAllowed(); });
    // The tick count wraps: the unsigned difference is the elapsed time across a wrap too.
    const uint32_t start = vtos::tickMs();
    bool locked = false;
    while (promptsAllowed()) {
        const int state = dut.gpsState();
        // The locked flag limits the lock message to the first poll that sees it. A unit that
        // reads disciplined without ever reading locked never prints it.
        if (state == kGpsLocked && !locked) {
            if (!promptsAllowed())
                return;
            emit GPSLocked();
            locked = true;
        }
        const uint32_t elapsed = vtos::tickMs() - start;
        // The time-out is tested before the disciplined state, so a disciplined reading taken
        // after 600000 ms (ten minutes) is reported as a time-out.
        if (double(elapsed) > kTimeOutMs) {
            if (promptsAllowed())
                emit timeOut();
            return;
        }
        vtos::sleepMs(kPollMs);
        // The report of a disciplined state waits out one poll interval after it was read.
        if (state == kGpsDisciplined) {
            if (promptsAllowed())
                emit GPSDisciplined();
            return;
        }
    }
}

void ReceiverGpsTest::printLocked()
{
    if (promptsAllowed())
        emit addText(QStringLiteral("GPS timebase locked.\nSynchronizing..."));
}

void ReceiverGpsTest::handleDisciplined()
{
    if (!promptsAllowed())
        return;
    emit addText(QStringLiteral("GPS timebase synchronized."));
    TestPoint point;
    point.pass = true;
    gpsPoints.append(point);
    dut.setGpsTimebaseUpdate(false);
}

void ReceiverGpsTest::testFailedTimeOut()
{
    if (!promptsAllowed())
        return;
    emit addText(QStringLiteral("GPS timebase failed to synchronize."));
    TestPoint point;
    point.pass = false;
    gpsPoints.append(point);
}

void ReceiverGpsTest::notifyToConnectGPS()
{
    if (!promptsAllowed())
        return;
    prompts().message(page, QMessageBox::NoIcon, QString(), QString::fromLatin1(plan.connectPrompt),
                      QMessageBox::Ok, QMessageBox::Ok);
}
