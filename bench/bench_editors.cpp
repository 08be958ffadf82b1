// The heavy paths of the kit editors and the calibration dialogs: a large data standard read
// from its Touchstone file, then written to and read back from a kit file; the kit manager's list
// of twenty kits with large data standards; a whole SOLT calibration on the simulated analyzer;
// and how often a 20 ms timer still fires while a dialog measures in real time. One core, wall
// time.
#include "ScriptedPrompts.h"
#include "SuiteRunApplication.h"

#include "SimBench.h"
#include "instruments/dut/YLM700Device.h"
#include "vnacal/CalKit.h"
#include "vnacal/Calibration.h"
#include "vnacal/IniSettings.h"
#include "vnacal/SweepController.h"
#include "vnacal/editors/CalKitWizard.h"
#include "vnacal/editors/EditorPreferences.h"
#include "vnacal/editors/SOLCalDlg.h"
#include "vnacal/editors/SOLTCalDlg.h"
#include "vnacal/editors/TouchstoneReader.h"
#include "vnacal/editors/VNACalStdPicker.h"
#include "vt_os.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>

using namespace vnacal;

namespace {

// The last point sits at 10 MHz + 100,000 × 100 kHz = 10.01 GHz.
const int kBenchPoints = 100001;

// A two-port file of kBenchPoints points from 10 MHz up, magnitude and angle.
const QString& largeTouchstoneFile()
{
    // The static directory lives until the program exits. The file is written once per process,
    // shared by both benchmarks, and removed with the directory at exit.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("large_thru.s2p"));
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        // Frequencies are in Hz, the parameters are S, the values are magnitude and angle, and the
        // reference is 50 ohms.
        file.write("! bench data\n# HZ S MA R 50\n");
        QByteArray line;
        for (int i = 0; i < kBenchPoints; ++i) {
            const double f = 10e6 + i * 100e3;
            // The phase steps 0.37 degrees per point, wrapped into [-180, 180). For example, at i
            // = 1000, 370 mod 360 = 10, which becomes -170.
            const double phase = std::fmod(i * 0.37, 360.0) - 180.0;
            // Each line is the frequency followed by four magnitude and angle pairs. Magnitudes
            // drift by 1e-7 to 2e-7 per point; the third pair ends at 0.99 − 0.02 = 0.97.
            line = QByteArray::number(f, 'f', 0) + ' ' +
                   QByteArray::number(0.01 + 1e-7 * i, 'f', 9) + ' ' +
                   QByteArray::number(phase, 'f', 6) + ' ' +
                   QByteArray::number(0.99 - 1e-7 * i, 'f', 9) + ' ' +
                   QByteArray::number(-phase, 'f', 6) + ' ' +
                   QByteArray::number(0.99 - 2e-7 * i, 'f', 9) + ' ' +
                   QByteArray::number(-phase, 'f', 6) + ' ' +
                   QByteArray::number(0.02 + 1e-7 * i, 'f', 9) + ' ' +
                   QByteArray::number(phase / 2, 'f', 6) + '\n';
            file.write(line);
        }
        return p;
    }();
    return path;
}

void BM_ReadLargeTouchstone(benchmark::State& state)
{
    const QString& path = largeTouchstoneFile();
    // The file size is taken once, outside the timed loop.
    const double fileBytes = double(QFile(path).size());
    double retained = 0.0;
    for (auto _ : state) {
        // uordblks is glibc's count of heap bytes in use. Read before parsing and again while the
        // results are still in scope, it gives what the parse leaves allocated.
        const size_t before = mallinfo2().uordblks;
        QVector<double> frequencies;
        SParams sparams;
        bool onePort = false;
        QString error;
        if (!readTouchstone(path, frequencies, sparams, onePort, error))
            state.SkipWithError(qPrintable(error));
        // Only the last iteration's value is kept.
        retained = double(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(frequencies.data());
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["retained_per_file_byte"] = retained / fileBytes;
    // kIsRate divides the point total by the elapsed seconds.
    state.counters["points_per_s"] = benchmark::Counter(
        double(kBenchPoints) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLargeTouchstone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LargeDataStandardThroughKitFile(benchmark::State& state)
{
    CalKit kit;
    CalStandard standard;
    standard.ID = 1;
    standard.Type = CalStandard::Data;
    QString error;
    bool onePort = false;
    // The data is read once before the loop, so only the kit write and read-back are timed.
    if (!readTouchstone(largeTouchstoneFile(), standard.DataFreqs, standard.data, onePort, error))
        state.SkipWithError(qPrintable(error));
    standard.DataReflectOnly = onePort;
    kit.standards << standard;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.skt"));
    for (auto _ : state) {
        // Each write starts with no file left over from the previous iteration.
        QFile::remove(path);
        {
            IniSettings out(path);
            kit.write(out);
            out.sync();
        }
        IniSettings in(path);
        CalKit back;
        // Reading back passes only if the single standard has all 100,001 points.
        if (!back.read(in) || back.standards.size() != 1 ||
            back.standards[0].DataFreqs.size() != kBenchPoints)
            state.SkipWithError("the kit did not read back");
    }
}
BENCHMARK(BM_LargeDataStandardThroughKitFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The kit manager's list --------------------------------------------------------------------

const int kListedKits = 20;
// The last point sits at 10 MHz + 10,000 × 2 MHz = 20.01 GHz.
const int kKitDataPoints = 10001;

// Twenty user kits, each with one two-port data standard of kKitDataPoints points.
void writeLargeUserKits()
{
    // The kits go into the user's kit folder from the preferences, which is created if missing.
    // The files stay there after the run.
    const QString folder = preferenceFolder(kUserCalKitDirectoryKey);
    QDir().mkpath(folder);
    CalStandard standard;
    standard.ID = 1;
    standard.Type = CalStandard::Data;
    standard.DataReflectOnly = false;
    standard.DataFreqs.resize(kKitDataPoints);
    standard.data.resize(kKitDataPoints);
    for (int i = 0; i < kKitDataPoints; ++i) {
        standard.DataFreqs[i] = 10e6 + i * 2e6;
        // Magnitude 0.9 with phase steps of 0.01 rad. The reflections are scaled down to 0.09.
        const std::complex<double> v = std::polar(0.9, i * 0.01);
        standard.data.S11[i] = v * 0.1;
        standard.data.S21[i] = v;
        standard.data.S12[i] = v;
        standard.data.S22[i] = v * 0.1;
    }
    for (int k = 0; k < kListedKits; ++k) {
        CalKit kit;
        kit.Description = QStringLiteral("bench kit %1").arg(k);
        // Connector values cycle from 0 to 7 across the kits.
        kit.Connector = k % 8;
        kit.standards << standard;
        const QString path = QDir(folder).filePath(QStringLiteral("Kit %1.skt").arg(k));
        QFile::remove(path);
        IniSettings out(path);
        kit.write(out);
        out.sync();
    }
}

void BM_RefreshTwentyLargeKits(benchmark::State& state)
{
    ensureSuiteRunApplication("bench_editors");
    // The kits are written once, so only the table refresh is timed.
    writeLargeUserKits();
    CalKitWizard wizard;
    for (auto _ : state) {
        wizard.refreshTable();
        // At least twenty rows are required, because the folder can hold more kits than these.
        if (wizard.table()->rowCount() < kListedKits)
            state.SkipWithError("the kits were not listed");
    }
    state.counters["kits"] = kListedKits;
}
BENCHMARK(BM_RefreshTwentyLargeKits)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Calibrations on the simulated analyzer -----------------------------------------------------

// One scripted operator for the program, installed over the application's.
ScriptedPrompts& benchPrompts()
{
    // Created on first use and shared by both calibration benchmarks.
    static ScriptedPrompts prompts;
    return prompts;
}

// The picker answered by pressing the standard's Select button.
ScriptedPrompts::Answer benchPick(int id)
{
    ScriptedPrompts::Answer a;
    // If the dialog is not a picker, this answers Rejected. Otherwise it clicks every button whose
    // std_id property equals id. If none matches, nothing is clicked and the picker's current
    // result is returned.
    a.fillIn = [id](QDialog* dialog) {
        auto* picker = qobject_cast<VNACalStdPicker*>(dialog);
        if (picker == nullptr)
            return int(QDialog::Rejected);
        for (QPushButton* button : picker->findChildren<QPushButton*>()) {
            if (button->property("std_id").isValid() && button->property("std_id").toInt() == id)
                button->click();
        }
        return picker->result();
    };
    return a;
}

// The analyzer's factory standards: short 1, open 2, load 3, flush thru 4.
CalKit benchCalKit()
{
    CalKit kit;
    CalStandard s[4];
    for (int k = 0; k < 4; ++k) {
        s[k].ID = k + 1;
        // Type follows k from 0 to 3, so it lines up with the IDs short 1 to thru 4.
        s[k].Type = k;
        kit.standards << s[k];
    }
    kit.standards[0].Delay = 25.0;
    kit.standards[0].L0 = 5.0;
    kit.standards[1].Delay = 30.0;
    kit.standards[1].C0 = 15.0;
    // Each class of standard lists a single ID.
    kit.Short = {1};
    kit.Open = {2};
    kit.Load = {3};
    kit.Thru = {4};
    return kit;
}

Calibration benchCalibration(int points, int average)
{
    Calibration c;
    c.stimulus.StartFreq = 40e6;
    c.stimulus.StopFreq = 20e9;
    // 20 GHz − 40 MHz = 19.96 GHz.
    c.stimulus.Span = c.stimulus.StopFreq - c.stimulus.StartFreq;
    c.stimulus.SweepPoints = points;
    c.stimulus.IFBW = 1000.0;
    // An average of 1 leaves averaging off; 4 turns it on with a count of 4.
    c.stimulus.AvgEnabled = average > 1;
    c.stimulus.AvgCount = average;
    c.calKit = benchCalKit();
    return c;
}

const char* const kBenchUnit = "YLM700:70015";

// The simulated analyzer of a fresh bench at a time scale, opened, with its sweep controller;
// closed and the time scale back at 0 afterwards.
struct BenchAnalyzer
{
    explicit BenchAnalyzer(double timeScale)
    {
        ensureSuiteRunApplication("bench_editors");
        // The time scale is set before the bench reset and the open, so the open already runs at
        // that scale. The controller is attached only if the analyzer opened.
        vtos::setTimeScale(timeScale);
        vtsim::SimBench::instance().reset();
        if (analyzer.open())
            controller.attach(analyzer.handle());
    }
    ~BenchAnalyzer()
    {
        analyzer.close();
        // Restoring 0 keeps later benchmarks free of device waits.
        vtos::setTimeScale(0.0);
    }

    YLM700Device analyzer;
    SweepController controller;
};

void BM_Solt1601PointsAveragedFour(benchmark::State& state)
{
    BenchAnalyzer bench(0.0);
    if (!bench.analyzer.isOpen()) {
        state.SkipWithError("the analyzer did not open");
        return;
    }
    YLM700Device& analyzer = bench.analyzer;
    SweepController& controller = bench.controller;
    ScriptedPrompts& prompts = benchPrompts();
    // Three reflections on port 1 with port 2 loaded, three on port 2 with port 1 loaded, then the
    // thru. ids picks each step's standard.
    const char* const connections[7] = {"short,load", "open,load", "load,load", "load,short",
                                        "load,open",  "load,load", "thru"};
    const int ids[7] = {1, 2, 3, 1, 2, 3, 4};
    for (auto _ : state) {
        // A fresh calibration and dialog each iteration, so no measurements carry over.
        Calibration calibration = benchCalibration(1601, 4);
        SOLTCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
        for (int step = 0; step < 7; ++step) {
            // The connection is set before the click, so the sweep sees that standard.
            vtsim::SimBench::instance().setVnaConnection(kBenchUnit, connections[step]);
            // The answer is queued first, because the picker opens during the click.
            prompts.answer(benchPick(ids[step]));
            dialog.measureButton(step)->click();
        }
        // Accepted here means all seven steps were taken.
        dialog.checkIfCalDone();
        if (dialog.result() != QDialog::Accepted)
            state.SkipWithError("the calibration did not complete");
    }
}
BENCHMARK(BM_Solt1601PointsAveragedFour)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-port short of 401 points at 1 kHz in real time (about 0.4 s a sweep, four sweeps) while
// a 20 ms timer runs: its ticks, and the longest time between two of them.
void BM_TimerWhileMeasuringInRealTime(benchmark::State& state)
{
    // Time scale 1 keeps the device waits at real time.
    BenchAnalyzer bench(1.0);
    if (!bench.analyzer.isOpen()) {
        state.SkipWithError("the analyzer did not open");
        return;
    }
    YLM700Device& analyzer = bench.analyzer;
    SweepController& controller = bench.controller;
    ScriptedPrompts& prompts = benchPrompts();
    vtsim::SimBench::instance().setVnaConnection(kBenchUnit, "short,load");
    int ticks = 0;
    qint64 longestGap = 0;
    qint64 measuredMs = 0;
    for (auto _ : state) {
        Calibration calibration = benchCalibration(401, 4);
        calibration.CalType = Calibration::Sol;
        SOLCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
        QElapsedTimer clock;
        qint64 last = 0;
        ticks = 0;
        longestGap = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            // The first gap is counted from 0, that is, from when the clock starts.
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        timer.start(20);
        prompts.answer(benchPick(1));
        clock.start();
        // The timer can fire only when this call lets the event loop run. Gaps near 20 ms mean it
        // runs throughout, and longer gaps show how long it was held up.
        dialog.shortPressed();
        measuredMs = clock.elapsed();
        if (!dialog.isDone(SOLCalDlg::ShortStep))
            state.SkipWithError("the short was not measured");
    }
    state.counters["timer_ticks"] = ticks;
    // For example, 1600 ms measured gives 80 ticks expected.
    state.counters["expected_ticks"] = double(measuredMs) / 20.0;
    state.counters["longest_gap_ms"] = double(longestGap);
}
// A single iteration, since one run takes about 1.6 s of real time.
BENCHMARK(BM_TimerWhileMeasuringInRealTime)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
