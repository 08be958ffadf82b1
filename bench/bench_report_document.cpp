// Writing a long calibration report to PDF: a letterhead, many result tables with a chart in
// every section, printed through the high-resolution printer. Run by hand, offscreen.
#include "app/AppResources.h"
#include "report/MiniPlot.h"
#include "report/ReportDocument.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Widgets and the printer need an application; the benchmark library owns main.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_report_document";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
        initAppResources();
    }
}

QImage chart(int section)
{
    MiniPlot plot;
    plot.setTitle(QStringLiteral("Path Loss"));
    plot.setXLabel(QStringLiteral("Frequency (MHz)"));
    plot.setYLabel(QStringLiteral("Loss (dB)"));
    QList<int> x;
    QList<double> data, lower, upper;
    for (int i = 0; i < 201; ++i) {
        x.append(10 + i * 100);
        data.append(-18.0 + 3.0 * std::sin(i * 0.05 + section));
        lower.append(-24.0);
        upper.append(-11.0);
    }
    plot.setXValues(x);
    plot.setData(data);
    plot.setLowerLimits(lower);
    plot.setUpperLimits(upper);
    plot.setYMin(-25);
    plot.setYMax(-10);
    return plot.grab().toImage();
}

void writeReport(ReportDocument& report, int sections, int rows)
{
    report.addLetterhead();
    report.addTitleBanner(QStringLiteral("Calibration Report\nQDX7800"),
                          QStringLiteral("Test Summary\n"));
    for (int s = 0; s < sections; ++s) {
        report.addTitleBanner(QStringLiteral("Report: R-17\nQDX7800"),
                              QStringLiteral("Test %1").arg(s));
        report.beginTable({{QStringLiteral("Frequency\n(MHz)"), 20},
                           {QStringLiteral("Amplitude\n(dBm)"), 20},
                           {QStringLiteral("Test Limit\n(dBm)"), 20},
                           {QStringLiteral("Deviation\n(dB)"), 20},
                           {QStringLiteral("Result"), 20}},
                          true, true);
        for (int r = 0; r < rows; ++r) {
            report.addRow({QString::asprintf("%.2f", 10.0 + r * 25.0),
                           QString::asprintf("%.2f", -10.0 - r * 0.01),
                           QString::asprintf("+/- %.2f", 1.5), QString::asprintf("%+.2f", 0.02 * r),
                           QStringLiteral("Pass")});
        }
        report.endTable();
        report.addImage(chart(s), 1.0);
        report.addPageBreak();
    }
}

void reportToPdf(benchmark::State& state)
{
    ensureApplication();
    const int sections = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    qint64 bytes = 0;
    for (auto _ : state) {
        ReportDocument report;
        writeReport(report, sections, rows);
        if (!report.printToPdf(path)) {
            state.SkipWithError("the PDF was not written");
            break;
        }
        bytes = QFileInfo(path).size();
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024.0;
}
// 34 sections as in the largest session, with short and long result tables.
BENCHMARK(reportToPdf)->Args({34, 20})->Args({34, 120})->Unit(benchmark::kMillisecond);

void writeOnly(benchmark::State& state)
{
    ensureApplication();
    for (auto _ : state) {
        ReportDocument report;
        writeReport(report, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(report.document());
    }
}
BENCHMARK(writeOnly)->Args({34, 120})->Unit(benchmark::kMillisecond);

} // namespace

// The certificate's notes printed to PDF: a note of the longest a session file holds, as words
// or as one word without a space (a pasted code), and the one word written as plain text, which
// Qt wraps within the word by searching the rest of it on every line.
void notesToPdf(benchmark::State& state)
{
    ensureApplication();
    const int characters = static_cast<int>(state.range(0));
    const bool oneWord = state.range(1) != 0;
    const bool asFreeText = state.range(2) != 0;
    const QString pattern = oneWord ? QStringLiteral("0123456789abcdef")
                                    : QStringLiteral("Unit received with a loose N connector. ");
    QString note;
    note.reserve(characters);
    while (note.size() < characters)
        note.append(pattern.at(note.size() % pattern.size()));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.pdf"));
    for (auto _ : state) {
        ReportDocument report;
        if (asFreeText)
            report.addFreeText(note, QTextCharFormat());
        else
            report.addFormattedText(note, QTextCharFormat());
        if (!report.printToPdf(path)) {
            state.SkipWithError("the PDF was not written");
            break;
        }
    }
}
BENCHMARK(notesToPdf)
    ->ArgNames({"characters", "oneword", "free"})
    ->Args({300000, 0, 1})
    ->Args({300000, 1, 1})
    ->Args({300000, 1, 0})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
