/*
 * Hands the MZ700A over to Prowl, sets up digital demodulation, then plays the stored QAM16 and
 * QPSK waveforms over the planned sweep points and a final QAM16 point at 1 GHz. Each EVM is read
 * back from Prowl. run() does the hand-over in a fixed order: serial read, analyzer closed,
 * operator prompt, then Prowl opened and connected by that serial. Only after that does it stage
 * the record, which measureEvmSweep then shares through the record pointer together with the plan.
 * Every point goes both into the record's EVM sections and into the local list given to
 * completeRun.
 */
#include "suites/generators/XkdEvmTest.h"

#include "core/MeasurementHelpers.h"
#include "core/PromptService.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/XKDDevice.h"
#include "instruments/lab/Prowl.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace {

// Prowl's demodulation set-up, written in this order before the sweeps.
const char* const kXkdEvmDdemodSetup[] = {
    "DDEMOD:POWER:RF:RLEVEL -10DBM", "DDEMOD:SRATE 4MHz",          "DDEMOD:RLENGTH 511",
    "DDEMOD:FILTER RNYQUIST",        "DDEMOD:FILTER:ABT 0.2",      "DDEMOD:IFBW:AUTO ON",
    "DDEMOD:AVERAGE OFF",            "DDEMOD:AVERAGE:COUNT 1",     "DDEMOD:COMP:IQINVERSION OFF",
    "DDEMOD:COMP:IQOFFSET OFF",      "DDEMOD:COMP:ADROOP OFF",     "TRIG:DDEM:SOUR IMM",
};
// The 1 GHz point's slower symbol rate, written after its centre.
const char* const kXkdEvm1GHzSetup[] = {
    "DDEMOD:SRATE 1MHz",
    "DDEMOD:FILTER NYQUIST",
    "DDEMOD:FILTER:ABT 0.35",
    "DDEMOD:MOD QAM16",
};

constexpr double kXkdEvmLevelDbm = -10.0;
constexpr double kXkdEvmSampleRate = 16e6;
constexpr double kXkdEvm1GHzSampleRate = 4e6;
constexpr double kXkdEvm1GHzHz = 1e9;
constexpr double kXkdEvmOffsetHz = 300e3; // the carrier above where Prowl demodulates
constexpr double kXkdEvmFirstHz = 50e6;
constexpr double kXkdEvmStepHz = 100e6;
constexpr double kXkdEvmUpperBandHz = 3e9;
constexpr double kXkdEvmWaveformGain = 2.0;
constexpr int kXkdEvm1GHzLimit = 4;
constexpr int kXkdEvmResults = 14; // values of one ":FETCH:DDEMOD?"

std::vector<IqSample> xkdEvmWaveform(const QString& resource)
{
    std::vector<IqSample> iq;
    // A resource that does not load plays nothing: Prowl then finds no carrier and the point
    // fails on its reading.
    loadIqWaveform(resource, iq, kXkdEvmWaveformGain);
    return iq;
}

} // namespace

XkdEvmTest::XkdEvmTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                       const char* className, std::vector<int> sweepIndices)
    : XkdGeneratorTest(bench, prefs, results, className, XkdKind::EVM), prowl(new Prowl)
{
    // Out-of-range indices are dropped without notice and duplicates stay. With M = 60, the list
    // {59, 0, 60, 0} gives 59, 0, 0 in that order.
    const std::vector<SweepPoint> all = sweepPlan(model());
    if (sweepIndices.empty()) {
        plan = all;
    } else {
        for (int i : sweepIndices) {
            if (i >= 0 && i < int(all.size()))
                plan.push_back(all[size_t(i)]);
        }
    }
    connect(this, &XkdEvmTest::openProwl, this, &XkdEvmTest::notifyToOpenProwl,
            Qt::BlockingQueuedConnection);
}

XkdEvmTest::~XkdEvmTest() = default;

std::vector<XkdEvmTest::SweepPoint> XkdEvmTest::sweepPlan(const XkdModel& model)
{
    std::vector<SweepPoint> points;
    points.reserve(size_t(model.evmPoints));
    // Point i sits at 50 MHz + i x 100 MHz. The XKD900A's M = 200 ends at 19.95 GHz, and the
    // XKD80A's M = 60 ends at 5.95 GHz.
    for (int i = 0; i < model.evmPoints; ++i)
        points.push_back({i, kXkdEvmFirstHz + kXkdEvmStepHz * i});
    return points;
}

int XkdEvmTest::sweepLimitIndex(bool qpsk, double frequencyHz)
{
    // QPSK at 3.05 GHz gives 2 + 1 = 3, and QAM16 at 2.95 GHz gives 0.
    return (qpsk ? 2 : 0) + (frequencyHz < kXkdEvmUpperBandHz ? 0 : 1);
}

void XkdEvmTest::notifyToOpenProwl()
{
    // With prompts not allowed, the slot returns at once, so the worker's blocking emit resumes
    // without an answer.
    if (!promptsAllowed())
        return;
    prompts().message(page, QMessageBox::Information, QStringLiteral("EVM"),
                      QStringLiteral("Open Prowl."), QMessageBox::Ok, QMessageBox::Ok);
}

void XkdEvmTest::endWithoutPoints(const QString& line)
{
    // Unlike an abort, this path clears any earlier points and emits testJustFinished, so the run
    // reads as finished with nothing in it.
    dropStagedRecord();
    emit addText(line);
    testPoints.clear();
    emit testJustFinished();
}

double XkdEvmTest::fetchEvm()
{
    double results[kXkdEvmResults];
    prowl->fetchDdemod(results);
    // Only the first of the 14 values the fetch fills is used.
    return results[0];
}

TestPoint XkdEvmTest::evmPoint(double frequencyHz, double limit, double evm)
{
    const bool measured = std::isfinite(evm);
    TestPoint point = below(frequencyHz, limit, readingOrFailed(evm, measured));
    point.pass = point.pass && measured;
    return point;
}

void XkdEvmTest::run()
{
    XKDDevice& xkd = generator();
    MZDevice& mz = analyzer();
    xkd.recal();
    // Prowl takes the analyzer for the run.
    const int serial = mz.serialNumber();
    mz.close();
    emit openProwl();
    if (consumeAbortRequest())
        return;
    if (!prowl->open()) {
        endWithoutPoints(QStringLiteral("Prowl not open."));
        return;
    }
    if (!prowl->connectDevice(serial)) {
        // An abort ends the connect's wait for the analyzer: that is no refusal.
        if (consumeAbortRequest())
            return;
        endWithoutPoints(
            QString::asprintf("Unable to connect MZ700/860 device #%d in Prowl.", serial));
        return;
    }
    prowl->setMode(ProwlModeDDEMOD);
    xkd.setLevel(kXkdEvmLevelDbm);
    xkd.setSampleRate(kXkdEvmSampleRate);
    prowl->setContinuous(false);
    for (const char* command : kXkdEvmDdemodSetup)
        prowl->write(QString::fromLatin1(command));

    // The record is staged only once Prowl is connected, so the earlier abort returns have nothing
    // of this run to drop.
    record = &stageRecord();
    QVector<TestPoint> points;
    // Short-circuit: the QPSK sweep runs only after the QAM16 sweep completed. A false result
    // means an abort, and abortedBeforePoint has already dropped the record.
    if (!measureEvmSweep("QAM16", points) || !measureEvmSweep("QPSK", points))
        return;
    if (abortedBeforePoint())
        return;

    // Unlike the sweep points, the 1 GHz carrier is set without the 300 kHz offset. Its symbol
    // rate, filter and modulation writes follow the centre write.
    xkd.setFrequency(kXkdEvm1GHzHz);
    prowl->write(QString::asprintf("DDEMOD:FREQ:CENTER %f", kXkdEvm1GHzHz));
    xkd.setSampleRate(kXkdEvm1GHzSampleRate);
    for (const char* command : kXkdEvm1GHzSetup)
        prowl->write(QString::fromLatin1(command));
    xkd.repeatWaveform(xkdEvmWaveform(QStringLiteral(":/qam16_1ghz.bin")));
    // Limit slot 4 comes after the slots 0 to 3 that sweepLimitIndex gives the sweeps.
    const double limit = limits.value(kXkdEvm1GHzLimit);
    const TestPoint point = evmPoint(kXkdEvm1GHzHz, limit, fetchEvm());
    xkd.abort();
    points.append(point);
    record->setValues(XKDSection::EVM1GHz, 0, {kXkdEvm1GHzHz, point.actual_val});
    emit addText(QString::asprintf("%.2f MHz, QAM16, EVM Avg %.2f%%, Spec %.2f%%, %s",
                                   kXkdEvm1GHzHz / 1e6, point.actual_val, limit,
                                   verdict(point.pass)));

    // The analyzer goes back to the program.
    prowl->close();
    mz.open();
    completeRun(std::move(points));
}

bool XkdEvmTest::measureEvmSweep(const char* modulation, QVector<TestPoint>& points)
{
    const QString name = QString::fromLatin1(modulation);
    // Any name other than "QPSK" counts as QAM16 for limits and record place. The lower-cased name
    // also picks the waveform resource, such as ":/qpsk.bin".
    const bool qpsk = name == QLatin1String("QPSK");
    const std::vector<IqSample> iq =
        xkdEvmWaveform(QStringLiteral(":/%1.bin").arg(name.toLower()));
    prowl->write(QStringLiteral("DDEMOD:MOD %1").arg(name));
    XKDDevice& xkd = generator();
    for (const SweepPoint& p : plan) {
        if (abortedBeforePoint())
            return false;
        const double f = p.frequencyHz;
        const double limit = limits.value(sweepLimitIndex(qpsk, f));
        xkd.setFrequency(f + kXkdEvmOffsetHz);
        xkd.repeatWaveform(iq);
        prowl->write(QString::asprintf("DDEMOD:FREQ:CENTER %f", f));
        const TestPoint point = evmPoint(f, limit, fetchEvm());
        xkd.abort();
        points.append(point);
        // The record place follows the point's index, not its run position. QAM16 pairs fill 0 to
        // 2M - 1 and QPSK pairs follow them, so with M = 60 the QPSK point i = 3 lands at 2 x 63 =
        // 126. Points left out of the plan are not written.
        record->setValues(XKDSection::EVM, 2 * ((qpsk ? model().evmPoints : 0) + p.index),
                          {f, point.actual_val});
        emit addText(QString::asprintf("%.2f MHz, %s, EVM Avg %.2f%%, Spec %.2f%%, %s", f / 1e6,
                                       modulation, point.actual_val, limit, verdict(point.pass)));
    }
    return true;
}

void XkdEvmTest::writeReport(ReportDocument* document)
{
    document->addText(QStringLiteral("\nTested at -10 dBm with 300 kHz frequency offset\n"));
    document->beginTable({{QStringLiteral("Frequency"), 20.0f},
                          {QStringLiteral("Modulation"), 20.0f},
                          {QStringLiteral("EVM Avg\n(%)"), 20.0f},
                          {QStringLiteral("Test Limit\n(%)"), 20.0f},
                          {QStringLiteral("Result"), 20.0f}},
                         true, true);
    // The QAM16 sweep, the QPSK sweep of as many points, then the 1 GHz QAM16 point.
    const int sweep = (testPoints.size() - 1) / 2;
    // The table expects both sweeps to have equal length and the 1 GHz point to come last. With
    // 121 points, sweep = 60: rows 0-59 are QAM16, rows 60-119 are QPSK, and row 120 is the QAM16
    // point.
    for (int r = 0; r < testPoints.size(); ++r) {
        const TestPoint& p = testPoints.at(r);
        const bool qpsk = r >= sweep && r < 2 * sweep;
        document->addRow({offsetText(p.frequency), qpsk ? QStringLiteral("QPSK")
                                                        : QStringLiteral("QAM16"),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
