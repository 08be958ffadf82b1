#include "SuiteRun.h"

#include "Wait.h"

#include "core/AppSettings.h"
#include "core/StandardType.h"
#include "instruments/DutWrapper.h"
#include "instruments/EquipmentRequirement.h"
#include "instruments/PassiveDevice.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSignalSourceAnalyzer.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "instruments/lab/CVectorNetworkAnalyzer.h"
#include "instruments/lab/DigitalMultimeter.h"
#include "report/ReportDocument.h"
#include "session/CalTest.h"
#include "session/SessionCatalogue.h"
#include "session/TestCatalogue.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "BenchFile.h"
#include "ProwlServer.h"
#include "SimBench.h"
#include "vt_os.h"

namespace {

// The LT library's type code of a model; 0 for the other kinds.
int ltTypeCode(DeviceName kind)
{
    switch (kind) {
    case DeviceName::LT12A:
        return 1;
    case DeviceName::LT12B:
        return 2;
    case DeviceName::LT390A:
        return 3;
    case DeviceName::LT390B:
        return 4;
    default:
        return 0;
    }
}

// An LT session's unit is the bench's LT unit of the model's type code, whatever the bench
// file calls it.
void plugInLtUnitByType(DeviceName kind)
{
    const int type = ltTypeCode(kind);
    if (type == 0)
        return;
    vtsim::SimBench& bench = vtsim::SimBench::instance();
    for (const vtsim::DutUnit& unit : bench.dutUnits("LT")) {
        if (unit.type == type) {
            bench.plugIn(unit.model);
            return;
        }
    }
}

// The QDX7800 session's analyzer: the MZ700A from the rack, opened as the Equipment page opens
// it, its due date on file.
void connectQdxAnalyzer(DeviceName kind, Bench& bench)
{
    if (kind != DeviceName::QDX7800)
        return;
    DueDateSettings().setValue(QStringLiteral("70342"), QDate::currentDate().addYears(1));
    vtsim::SimBench::instance().plugIn("MZ700A");
    bench.mzDevice.setUsedAsSpectrumAnalyzer(true);
    bench.mzDevice.connectAsEquipment();
}

} // namespace

RealTimeFromLine::RealTimeFromLine(CalTest* test, std::function<bool(const QString&)> from)
    : m_saved(vtos::timeScale())
{
    // Direct: the scale changes on the worker, before it goes on to its next wait. The page's
    // own lines come on the GUI thread and leave it alone.
    m_line = QObject::connect(
        test, &CalTest::addText, test,
        [test, from = std::move(from)](const QString& line) {
            if (QThread::currentThread() != test->thread() && (!from || from(line)))
                vtos::setTimeScale(1.0);
        },
        Qt::DirectConnection);
}

RealTimeFromLine::~RealTimeFromLine()
{
    QObject::disconnect(m_line);
    vtos::setTimeScale(m_saved);
}

SuiteRun::SuiteRun(DeviceName kind, bool production)
{
    m_prefs.isProduction = production;
    m_session = ModelSession::build(kind, &m_prefs);
    if (m_session == nullptr)
        return;
    if (RizovOziData* record = m_session->rawResults())
        record->resultsFile().setRoots(m_folder.path() + QStringLiteral("/data"),
                                       m_folder.path() + QStringLiteral("/documents"));
    m_session->testsCreated();
    m_session->loadTestLimits();
    connectBench();
    plugInDut(kind);
    plugInLtUnitByType(kind);
    m_session->bench.selectDut(kind).open();
    connectChamber(kind);
    connectServingAnalyzer(kind);
    connectYlmAnalyzer(kind);
    connectQdxAnalyzer(kind, m_session->bench);
    connectPhaseNoiseSystem(kind);
    connectJdltEquipment(kind);
    connectXkdAnalyzer(kind);
}

SuiteRun::~SuiteRun()
{
    if (m_session != nullptr) {
        m_session->stopTests();
        m_session->bench.closeAllDevices();
    }
    // The session's tests point to the equipment: they go first.
    m_session.reset();
    if (m_prowl != nullptr) {
        m_prowl->stop();
        qunsetenv("VT_PROWL_PORT");
    }
}

void SuiteRun::connectBench()
{
    // The default bench's instruments, their due dates on file so that no date is asked.
    DueDateSettings dates;
    for (const char* serial :
         {"MY48180415", " MY48180415", "3844A00476", "GB43312240", "MY55410001", "0",
          "3844A00512", "US43320318", "US41000231", "MY55410002", "86031"})
        dates.setValue(QString::fromLatin1(serial), QDate::currentDate().addYears(1));
    Bench& bench = m_session->bench;
    auto add = [&](StandardType role, CTestEquipment* item) {
        m_equipment.emplace_back(item);
        bench.equipmentForRole(role) = item;
    };
    // The receivers' runs go to 50 GHz: the role holds the bench's first 83650B, the
    // generator a new station finds there.
    add(StandardType::SigGen,
        new CSignalGenerator(EquipmentModelId::Hp83650B, 20, QStringLiteral("3844A00476"),
                             QStringLiteral("Signal Generator")));
    add(StandardType::FuncGen,
        new CSignalGenerator(EquipmentModelId::Agilent33120A, 10, QStringLiteral("0"),
                             QStringLiteral("Function Generator")));
    add(StandardType::SigGen2,
        new CSignalGenerator(EquipmentModelId::Hp83650B, 21, QStringLiteral("3844A00512"),
                             QStringLiteral("Signal Generator 2")));
    add(StandardType::SpecAn, new CSpectrumAnalyzer(1, 18, QStringLiteral("Spectrum Analyzer")));
    auto* meter = new CPowerMeter(QStringLiteral("Power Meter"));
    meter->connectGpib(13);
    add(StandardType::PowMet, meter);
    add(StandardType::UsbPowSens,
        new CUSBPowerSensor(EquipmentModelId::KeysightU2002A, "MY55410001",
                            QStringLiteral("USB Power Sensor")));
    add(StandardType::Mm,
        new DigitalMultimeter(22, QStringLiteral("0"), QStringLiteral("Digital Multimeter")));
    add(StandardType::Vna,
        new CVectorNetworkAnalyzer(16, QStringLiteral("Vector Network Analyzer")));
    for (int r = kFirstPassiveStandard; r < kStandardTypeCount; ++r) {
        const auto role = static_cast<StandardType>(r);
        m_passive.push_back(std::make_unique<PassiveDevice>());
        m_passive.back()->model = standardTypeName(role);
        m_passive.back()->noCalRequired = true;
        bench.passiveDeviceForType(role) = m_passive.back().get();
    }
}

void SuiteRun::connectChamber(DeviceName kind)
{
    if (int(kind) < int(DeviceName::VortaForward))
        return;
    Bench& bench = m_session->bench;
    m_equipment.emplace_back(new CUSBPowerSensor(EquipmentModelId::KeysightU2002A, "MY55410002",
                                                 QStringLiteral("USB Power Sensor 2")));
    bench.equipmentForRole(StandardType::UsbPowSens2) = m_equipment.back().get();
    bench.switchMatrix.InitializeFTDI();
    bench.sixWaySwitch.Initialize();
    bench.ag8769mSwitch.open(28);
    if (kind == DeviceName::SP6TXKD900)
        bench.twxDevice.open();
}

void SuiteRun::connectServingAnalyzer(DeviceName kind)
{
    if (kind != DeviceName::XKD37A)
        return;
    // The KR80C taken from the rack to the analyzer's own port, its due date on file.
    DueDateSettings().setValue(QStringLiteral("80231"), QDate::currentDate().addYears(1));
    vtsim::SimBench::instance().serve("KR80C");
    m_session->bench.krDevice.connectAsEquipment();
}

void SuiteRun::connectYlmAnalyzer(DeviceName kind)
{
    if (kind != DeviceName::YLM700)
        return;
    vtsim::SimBench::instance().plugIn("MZ860B");
    MZDevice& mz = m_session->bench.mzDevice;
    mz.setUsedAsSpectrumAnalyzer(true);
    if (mz.connectAsEquipment())
        mz.setTimebaseReference(1);
}

void SuiteRun::connectPhaseNoiseSystem(DeviceName kind)
{
    if (kind != DeviceName::PhaseNoiseTestSystem)
        return;
    m_prowl = std::make_unique<vtsim::ProwlServer>();
    if (m_prowl->start(0))
        qputenv("VT_PROWL_PORT", QByteArray::number(m_prowl->port()));
    DueDateSettings().setValue(QStringLiteral("80080014"), QDate::currentDate().addYears(1));
    vtsim::SimBench::instance().serve("XKD80A");
    m_session->bench.xkdDevice.connectAsEquipment();
}

void SuiteRun::connectJdltEquipment(DeviceName kind)
{
    if (kind != DeviceName::JDLT7)
        return;
    Bench& bench = m_session->bench;
    bench.jdltDevice.serial = 70007;
    DueDateSettings dates;
    for (const char* serial : {"70342", "MY46000612"})
        dates.setValue(QString::fromLatin1(serial), QDate::currentDate().addYears(1));
    MZDevice& mz = bench.mzDevice;
    mz.setUsedAsSpectrumAnalyzer(true);
    mz.connectAsEquipment();
    usePhaseNoiseAnalyzer(EquipmentModelId::AgilentE5052B);
}

void SuiteRun::usePhaseNoiseAnalyzer(int modelId)
{
    m_equipment.emplace_back(
        new CSignalSourceAnalyzer(modelId, 17, QStringLiteral("Phase Noise Analyzer")));
    m_session->bench.equipmentForRole(StandardType::Pna) = m_equipment.back().get();
}

void SuiteRun::connectXkdAnalyzer(DeviceName kind)
{
    if (kind != DeviceName::XKD900A && kind != DeviceName::XKD80A)
        return;
    // A bench file's XKD80A is its XKD of type 0, whatever the file calls it; the XKD900A type 1.
    vtsim::SimBench& sim = vtsim::SimBench::instance();
    const int type = kind == DeviceName::XKD80A ? 0 : 1;
    for (const vtsim::DutUnit& unit : sim.dutUnits("XKD")) {
        if (unit.type == type) {
            m_session->bench.xkdDevice.close();
            sim.plugIn(unit.model);
            m_session->bench.xkdDevice.open();
            break;
        }
    }
    DueDateSettings().setValue(QStringLiteral("70342"), QDate::currentDate().addYears(1));
    sim.plugIn("MZ700A");
    MZDevice& mz = m_session->bench.mzDevice;
    mz.setUsedAsSpectrumAnalyzer(true);
    mz.connectAsEquipment();
    // The EVM tests' Prowl, on a free port.
    m_prowl = std::make_unique<vtsim::ProwlServer>();
    if (m_prowl->start(0))
        qputenv("VT_PROWL_PORT", QByteArray::number(m_prowl->port()));
}

void SuiteRun::removeEquipment(StandardType role)
{
    if (int(role) < kFirstPassiveStandard)
        m_session->bench.equipmentForRole(role) = nullptr;
    else
        m_session->bench.passiveDeviceForType(role) = nullptr;
}

CalTest* SuiteRun::test(const char* className, int nth) const
{
    return m_session != nullptr ? find(*m_session, className, nth) : nullptr;
}

CalTest* SuiteRun::find(const ModelSession& session, const char* className, int nth)
{
    const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(session.deviceName);
    for (size_t i = 0; i < entries.size() && int(i) < session.tests.size(); ++i) {
        if (qstrcmp(entries[i].testClass->className, className) == 0 && nth-- == 0)
            return session.tests.at(int(i));
    }
    return nullptr;
}

bool SuiteRun::run(CalTest* test, int timeoutMs)
{
    return drive(test, nullptr, nullptr, timeoutMs);
}

bool SuiteRun::abortWhen(CalTest* test, const std::function<bool()>& when, double* abortedWithinMs,
                         int timeoutMs)
{
    return drive(test, &when, abortedWithinMs, timeoutMs);
}

namespace {

// Holds the test's worker at each output line it writes until the GUI thread has asked the abort
// condition with that line on the page. A run whose next lines come faster than the GUI thread
// turns (a loaded machine, a descheduled thread) then cannot run past the line at which the abort
// was due: once the condition holds, the worker waits there until Abort is pressed (its cancel
// then says stop) or the object ends.
class LineLockstep
{
public:
    explicit LineLockstep(CalTest* test) : m_gate(std::make_shared<Gate>())
    {
        // Direct, and connected after the page's own queued connection: the line is posted to
        // the page before the worker counts it. The gate outlives a worker still in it.
        m_line = QObject::connect(
            test, &CalTest::addText, test,
            [gate = m_gate, test](const QString&) {
                if (QThread::currentThread() != test->thread())
                    gate->hold();
            },
            Qt::DirectConnection);
    }
    ~LineLockstep()
    {
        QObject::disconnect(m_line);
        m_gate->release();
    }
    LineLockstep(const LineLockstep&) = delete;
    LineLockstep& operator=(const LineLockstep&) = delete;

    // GUI thread: asks `when` with every line the worker has written so far on the page, and lets
    // the worker go on past them while it does not hold. Once it has held, it holds.
    bool ask(const std::function<bool()>& when)
    {
        if (m_due)
            return true;
        const int written = m_gate->written();
        QCoreApplication::processEvents();
        m_due = when();
        if (!m_due)
            m_gate->clear(written);
        return m_due;
    }

private:
    class Gate
    {
    public:
        void hold()
        {
            QElapsedTimer held;
            held.start();
            std::unique_lock<std::mutex> lock(m_mutex);
            const int line = ++m_written;
            while (m_cleared < line && !m_released && !vtos::cancelled() && held.elapsed() < 30000)
                m_asked.wait_for(lock, std::chrono::milliseconds(1));
        }
        int written()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_written;
        }
        void clear(int lines)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_cleared = std::max(m_cleared, lines);
            }
            m_asked.notify_all();
        }
        void release()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_released = true;
            }
            m_asked.notify_all();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_asked;
        int m_written = 0;
        int m_cleared = 0;
        bool m_released = false;
    };

    std::shared_ptr<Gate> m_gate;
    QMetaObject::Connection m_line;
    bool m_due = false;
};

} // namespace

bool SuiteRun::drive(CalTest* test, const std::function<bool()>* when, double* abortedWithinMs,
                     int timeoutMs)
{
    // Set on the worker, which emits testJustFinished there.
    std::atomic<bool> finished{false};
    const QMetaObject::Connection done =
        QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    std::unique_ptr<LineLockstep> lockstep;
    if (when != nullptr)
        lockstep = std::make_unique<LineLockstep>(test);
    const auto due = [&] { return lockstep != nullptr && lockstep->ask(*when); };
    test->startTest();
    bool aborted = false;
    waitUntil([&] { return !test->isRunning() || finished || due(); }, hangGuardMs(timeoutMs));
    if (test->isRunning() && !finished && due()) {
        QElapsedTimer timer;
        timer.start();
        test->abortTest();
        aborted = true;
        if (abortedWithinMs != nullptr)
            *abortedWithinMs = double(timer.nsecsElapsed()) / 1e6;
    }
    // An aborted run has ended by now; one that was not goes on at its own pace to its end.
    lockstep.reset();
    // The completion is queued behind the worker's last output lines.
    waitUntil([&] { return !test->isRunning(); }, hangGuardMs(timeoutMs));
    QCoreApplication::processEvents();
    QObject::disconnect(done);
    return aborted ? !finished.load() : finished.load();
}

QStringList SuiteRun::output(CalTest* test) const
{
    QCoreApplication::processEvents();
    const QString text = test->page->findChild<QPlainTextEdit*>()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString SuiteRun::reportText(CalTest* test) const
{
    ReportDocument document;
    test->writeReport(&document);
    return document.document()->toPlainText();
}

QVector<QStringList> SuiteRun::reportRows(CalTest* test) const
{
    ReportDocument document;
    test->writeReport(&document);
    QVector<QStringList> rows;
    for (QTextFrame* frame : document.document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr)
            continue;
        for (int r = 1; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor text = cell.firstCursorPosition();
                text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                cells.append(text.selectedText());
            }
            // The spare row every finished table ends in holds no text.
            if (!cells.join(QString()).isEmpty())
                rows.append(cells);
        }
    }
    return rows;
}

SuiteRun::StarredCells SuiteRun::starredCells(CalTest* test) const
{
    StarredCells starred;
    for (const QStringList& row : reportRows(test)) {
        const int stars = row.filter(QStringLiteral("*")).size();
        starred.count += stars;
        if (stars > 0)
            starred.lastRow = row.first();
    }
    return starred;
}

int SuiteRun::failedPoints(const CalTest* test)
{
    int failed = 0;
    for (const TestPoint& p : test->testPoints)
        failed += p.pass ? 0 : 1;
    return failed;
}

QString SuiteRun::resultsFileName() const
{
    return m_session != nullptr && m_session->rawResults() != nullptr
               ? m_session->rawResults()->resultsFile().fileName()
               : QString();
}

QByteArray SuiteRun::resultsFile() const
{
    // A session without a record, or one that has written none yet, has no file name.
    const QString name = resultsFileName();
    if (name.isEmpty())
        return QByteArray();
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SuiteRun::loadBuiltInBenchWith(const QString& family, const QString& model,
                                    const std::function<void(QJsonObject& unit)>& change)
{
    QJsonObject bench = QJsonDocument::fromJson(vtsim::BenchFile::builtInText()).object();
    QJsonObject duts = bench.value(QStringLiteral("duts")).toObject();
    QJsonArray units = duts.value(family).toArray();
    bool found = false;
    for (int i = 0; i < units.size(); ++i) {
        QJsonObject unit = units.at(i).toObject();
        if (unit.value(QStringLiteral("model")).toString() != model)
            continue;
        change(unit);
        units.replace(i, unit);
        found = true;
    }
    if (!found)
        return false;
    duts.insert(family, units);
    bench.insert(QStringLiteral("duts"), duts);
    return vtsim::SimBench::instance().load(QJsonDocument(bench).toJson().toStdString());
}
