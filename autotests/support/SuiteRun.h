// One calibration test class run as the program runs it, for the suites' tests and benchmarks:
// the model's session from the catalogue, its DUT open and the lab instruments of the default
// simulated bench connected in their roles, the raw results file in a temporary folder. Runs or
// aborts a test through its page and gives what an operator would see: points, output lines,
// the report section and the results file. GUI thread; needs a QApplication.
#pragma once

#include "core/DeviceName.h"
#include "core/Preferences.h"
#include "session/ModelSession.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class CalTest;
class CTestEquipment;
struct PassiveDevice;
namespace vtsim {
class ProwlServer;
}

// From the first line the test's worker writes that `from` accepts (by default its first line),
// every wait runs in real time (time scale 1), until the end of the object's life, which puts
// the scale it found back. For a test that times an abort in a wait that follows that line: the
// steps of the run before it keep the test's scale, and the wait the abort lands in is the same
// as in a run at real time throughout.
class RealTimeFromLine
{
public:
    explicit RealTimeFromLine(CalTest* test,
                              std::function<bool(const QString& line)> from = nullptr);
    ~RealTimeFromLine();
    RealTimeFromLine(const RealTimeFromLine&) = delete;
    RealTimeFromLine& operator=(const RealTimeFromLine&) = delete;

private:
    const double m_saved;
    QMetaObject::Connection m_line;
};

class SuiteRun
{
public:
    // The bench must stand as the run needs it before this (SimBench load, reset or faults);
    // production: the limits pass through the classes' production rules.
    explicit SuiteRun(DeviceName kind, bool production = false);
    ~SuiteRun();
    SuiteRun(const SuiteRun&) = delete;
    SuiteRun& operator=(const SuiteRun&) = delete;

    ModelSession& session() { return *m_session; }
    RizovOziData& record() { return *m_session->rawResults(); }
    // The nth test of the session of that class (the QDX7800's per-channel tests: channel n);
    // null when the session has none.
    CalTest* test(const char* className, int nth = 0) const;
    // The same for any session built from the catalogue.
    static CalTest* find(const ModelSession& session, const char* className, int nth = 0);

    // Starts the test as its Start button does and waits until its worker has ended (timeoutMs: a
    // hang guard, stretched in sanitizer builds); true when
    // the run finished normally (testJustFinished).
    bool run(CalTest* test, int timeoutMs = 120000);
    // Starts the test and presses Abort once `when` holds (asked as the event loop turns, and
    // after each line the worker writes, which holds there until it has been asked with that
    // line on the page); true when the run then ended without finishing. abortedWithinMs: from
    // the press to the end.
    bool abortWhen(CalTest* test, const std::function<bool()>& when,
                   double* abortedWithinMs = nullptr, int timeoutMs = 120000);

    // The lines of the test's output pane.
    QStringList output(CalTest* test) const;
    // The test's report section: its plain text and the rows of its tables (header rows left
    // out), every table's rows one after the other.
    QString reportText(CalTest* test) const;
    QVector<QStringList> reportRows(CalTest* test) const;
    // The report's starred cells, and the first cell of the last row holding any.
    struct StarredCells
    {
        int count = 0;
        QString lastRow;
    };
    StarredCells starredCells(CalTest* test) const;
    // How many of the test's points failed.
    static int failedPoints(const CalTest* test);
    // The session's raw results file: its bytes (empty when none was written) and name.
    QByteArray resultsFile() const;
    QString resultsFileName() const;

    // Empties or fills an equipment role as the Equipment page would.
    void removeEquipment(StandardType role);

    // Loads the built-in bench with the unit of that family and model changed (its object as
    // the bench file writes it, e.g. "receiver"/"compressionDbm"); false when there is no such
    // unit or the bench does not load.
    static bool loadBuiltInBenchWith(const QString& family, const QString& model,
                                     const std::function<void(QJsonObject& unit)>& change);

private:
    // Starts the test and waits until its worker has ended; with `when`, presses Abort as
    // abortWhen says.
    bool drive(CalTest* test, const std::function<bool()>* when, double* abortedWithinMs,
               int timeoutMs);
    void connectBench();
    // The chamber lines: their fixtures connected as the Equipment page connects them, the
    // second USB power sensor, and the XKD900 line's TWX70.
    void connectChamber(DeviceName kind);
    // The XKD37A's analyzer: the KR unit as a KR80C, opened as the Equipment page opens it.
    void connectServingAnalyzer(DeviceName kind);
    // The YLM700's: the MZ860B serving as spectrum analyzer, as the Equipment page opens it.
    void connectYlmAnalyzer(DeviceName kind);
    // The phase-noise test system's: Prowl on a free port and the XKD80A as its generator.
    void connectPhaseNoiseSystem(DeviceName kind);
    // The JDLT-7's: its serial typed, the first MZ unit as spectrum analyzer and the E5052B
    // phase-noise analyzer.
    void connectJdltEquipment(DeviceName kind);

public:
    // The phase-noise analyzer role filled with a new analyzer of that model (400, 401, 402),
    // as the Equipment page connects it (402 asks its due date through the prompts).
    void usePhaseNoiseAnalyzer(int modelId);
    // The phase-noise test system's Prowl, and the XKD generators' (null for other kinds).
    vtsim::ProwlServer* prowl() const { return m_prowl.get(); }

private:
    // The XKD generators': the bench's XKD of the model's type code in the DUT position, and
    // the MZ700A serving as spectrum analyzer, as the Equipment page opens it.
    void connectXkdAnalyzer(DeviceName kind);

    QTemporaryDir m_folder;
    Preferences m_prefs;
    std::unique_ptr<ModelSession> m_session;
    std::vector<std::unique_ptr<CTestEquipment>> m_equipment;
    std::vector<std::unique_ptr<PassiveDevice>> m_passive;
    std::unique_ptr<vtsim::ProwlServer> m_prowl;
};
