// The receiver GPS test: with a GPS source on the port the operator is asked to connect, the unit
// must lock to it and discipline its timebase within ten minutes. One point, its pass flag only;
// no limits, no report section, no results record. The classes are this run over their rows of
// the table in ReceiverGpsTest.cpp.
//
// Threads: run() on the worker prompts through connectGPS (blocking queued to
// notifyToConnectGPS), then starts the watcher thread (watchGpsState) and joins it at once. The
// watcher polls the unit every 100 ms and reports through GPSLocked (queued), GPSDisciplined and
// timeOut (blocking queued); it tests the abort request right before each report and ends
// silently once one is made, and the slots do nothing after an abort request, so a late report
// never waits on a GUI thread that is joining the worker. gpsPoints is written by the slots on
// the GUI thread while the worker waits in the join, and read by the worker after it.
#pragma once

#include "suites/receivers/ReceiverTest.h"

#include <thread>

struct GpsPlan
{
    const char* className;
    ReceiverDut::Family family;
    const char* connectPrompt; // the model named in the connection prompt
};

class ReceiverGpsTest : public ReceiverTest
{
    Q_OBJECT

public:
    ~ReceiverGpsTest() override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The watcher's poll interval and its time-out from its start.
    static constexpr double kPollMs = 100.0;
    static constexpr double kTimeOutMs = 600000.0;

signals:
    void GPSLocked();
    void GPSDisciplined();
    void timeOut();
    void connectGPS();

public slots:
    void printLocked();
    void handleDisciplined();
    void testFailedTimeOut();
    void notifyToConnectGPS();

protected:
    ReceiverGpsTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className);

    // Starts the run's watcher thread on watchGpsState; throws std::system_error when the system
    // gives no thread.
    virtual std::thread startWatcher();
    void watchGpsState();

private:
    const GpsPlan& plan;
    QVector<TestPoint> gpsPoints;
    std::thread gpsWatcher; // joinable only during a run
};
