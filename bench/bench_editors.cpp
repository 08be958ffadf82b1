// The heavy path of the standard editor: a large data standard read from its Touchstone file,
// then written to and read back from a kit file. One core, wall time.
#include "vnacal/CalKit.h"
#include "vnacal/IniSettings.h"
#include "vnacal/editors/TouchstoneReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>

using namespace vnacal;

namespace {

const int kBenchPoints = 100001;

// A two-port file of kBenchPoints points from 10 MHz up, magnitude and angle.
const QString& largeTouchstoneFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("large_thru.s2p"));
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write("! bench data\n# HZ S MA R 50\n");
        QByteArray line;
        for (int i = 0; i < kBenchPoints; ++i) {
            const double f = 10e6 + i * 100e3;
            const double phase = std::fmod(i * 0.37, 360.0) - 180.0;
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
    const double fileBytes = double(QFile(path).size());
    double retained = 0.0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        QVector<double> frequencies;
        SParams sparams;
        bool onePort = false;
        QString error;
        if (!readTouchstone(path, frequencies, sparams, onePort, error))
            state.SkipWithError(qPrintable(error));
        retained = double(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(frequencies.data());
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["retained_per_file_byte"] = retained / fileBytes;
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
    if (!readTouchstone(largeTouchstoneFile(), standard.DataFreqs, standard.data, onePort, error))
        state.SkipWithError(qPrintable(error));
    standard.DataReflectOnly = onePort;
    kit.standards << standard;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.skt"));
    for (auto _ : state) {
        QFile::remove(path);
        {
            IniSettings out(path);
            kit.write(out);
            out.sync();
        }
        IniSettings in(path);
        CalKit back;
        if (!back.read(in) || back.standards.size() != 1 ||
            back.standards[0].DataFreqs.size() != kBenchPoints)
            state.SkipWithError("the kit did not read back");
    }
}
BENCHMARK(BM_LargeDataStandardThroughKitFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
