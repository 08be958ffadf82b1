// Full calibration reports from the session to the PDF file, as the Print page's button runs
// them: the QDX7800's 34 tests with a table and a chart each at a swept number of rows (the time
// per row should stay flat), and the receiver sessions with every test's table at its real size.
// Run by hand, offscreen.
#include "app/AppResources.h"
#include "core/Preferences.h"
#include "core/PromptService.h"
#include "report/CalibrationReport.h"
#include "report/MiniPlot.h"
#include "report/ReportDocument.h"
#include "session/CalTest.h"
#include "session/CalibrationSession.h"
#include "session/FacilityInfo.h"
#include "session/SessionCatalogue.h"
#include "session/TestCatalogue.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_calibration_report";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The report proposes its file in the Documents folder, which it creates when missing:
        // keep that away from the real home.
        static QTemporaryDir home;
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
        static QApplication app(argc, argv);
        initAppResources();
    }
}

// Answers the save dialog with one file and counts every message, which would mean the report
// was not written.
class SaveTo : public PromptService
{
public:
    explicit SaveTo(QString path) : path(std::move(path)) { PromptService::setInstance(this); }
    ~SaveTo() override { PromptService::setInstance(nullptr); }

    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString&, const QString&,
                                        QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        ++messages;
        return QMessageBox::Ok;
    }
    void about(QWidget*, const QString&, const QString&) override {}
    QString getText(QWidget*, const QString&, const QString&, const QString& text, bool* ok,
                    QLineEdit::EchoMode) override
    {
        *ok = false;
        return text;
    }
    QString getItem(QWidget*, const QString&, const QString&, const QStringList&, int, bool,
                    bool* ok) override
    {
        *ok = false;
        return {};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return path;
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
    int exec(QDialog*) override { return 0; }

    QString path;
    int messages = 0;
};

// A test of the session that is performed and passed; its one point makes the report write its
// section.
class ReportedTest : public CalTest
{
public:
    ReportedTest(Bench* bench, Preferences* prefs, const SessionTestEntry& entry)
        : CalTest(bench, prefs, entry.title, entry.limitsKey, entry.limitCount, entry.isInternal,
                  entry.reviewOnFail, entry.isFrequencyLimited, entry.required)
    {
        frequencyLimit = entry.frequencyLimit;
        testPerformed = true;
        passed = true;
        testPoints.append(point(0));
    }

    bool checkEquipment(bool) override { return true; }
    void run() override {}
    // The rows its section writes.
    virtual int rowCount() const = 0;

    static TestPoint point(int i)
    {
        TestPoint point;
        point.frequency = 10e6 + i * 25e6;
        point.actual_val = -10.0 + 0.4 * std::sin(i * 0.3);
        point.min_val = -11.5;
        point.max_val = -8.5;
        point.uses_min = point.uses_max = point.pass = true;
        return point;
    }

    // A result table of the suites' kind: a frequency, then measured values, then the result.
    static void writeTable(ReportDocument* document, int columns, int rows)
    {
        QVector<ReportColumn> header;
        header.append({QStringLiteral("Frequency\n(MHz)"), 16});
        for (int c = 1; c + 1 < columns; ++c)
            header.append({QStringLiteral("Atten %1 dB\n(dBm)").arg(5 * c), 70.0f / (columns - 2)});
        header.append({QStringLiteral("Result"), 14});
        document->beginTable(header, true, true);
        QVector<QVariant> values(columns);
        for (int r = 0; r < rows; ++r) {
            const TestPoint p = point(r);
            values[0] = QString::asprintf("%.2f", p.frequency / 1e6);
            for (int c = 1; c + 1 < columns; ++c)
                values[c] = QString::asprintf("%+.2f", p.actual_val - (p.min_val + p.max_val) / 2);
            values[columns - 1] = QStringLiteral("Pass");
            document->addRow(values);
        }
        document->endTable();
    }
};

// The QDX7800's tests with the same number of points each, in a table and a chart.
class SweptTest : public ReportedTest
{
public:
    SweptTest(Bench* bench, Preferences* prefs, const SessionTestEntry& entry, int rows)
        : ReportedTest(bench, prefs, entry), rows(rows)
    {
    }

    void writeReport(ReportDocument* document) override
    {
        writeTable(document, 4, rows);
        MiniPlot plot;
        plot.setTitle(name);
        plot.setXLabel(QStringLiteral("Frequency (MHz)"));
        plot.setYLabel(QStringLiteral("Level (dBm)"));
        QList<int> x;
        QList<double> data, lower, upper;
        for (int i = 0; i < rows; ++i) {
            const TestPoint p = point(i);
            x.append(static_cast<int>(p.frequency / 1e6));
            data.append(p.actual_val);
            lower.append(p.min_val);
            upper.append(p.max_val);
        }
        plot.setXValues(x);
        plot.setData(data);
        plot.setLowerLimits(lower);
        plot.setUpperLimits(upper);
        document->addImage(plot.grab().toImage(), 1.0);
    }

    int rowCount() const override { return rows; }

    const int rows;
};

// The tables a test of the receiver suites writes: columns, rows without and with the IF-output
// option, and the line written before the table.
struct TableSize
{
    int columns;
    int rows;
    int rowsWithOption;
    const char* lead;
};

struct SectionSize
{
    const char* className;
    std::vector<TableSize> tables;
};

const char* const limitsLead = "\nSpec +/- 2.00 dB (< 6 GHz) / 3.00 dB (> 6 GHz)\n"
                               "Test Limit +/- 2.00 dB (< 6 GHz) / 3.00 dB (> 6 GHz)\n";

// Classes missing here (GPS, DDR memory) write no table.
const SectionSize sectionSizes[] = {
    {"TestAmplitude_QDX7800", {{8, 240, 240, limitsLead}}},
    {"TestDANL_QDX7800", {{5, 5, 5, nullptr}}},
    {"TestIP2_QDX7800", {{4, 126, 126, nullptr}}},
    {"TestIP3_QDX7800", {{4, 227, 227, nullptr}}},
    {"TestLOLeakage_QDX7800", {{6, 31, 31, nullptr}}},
    {"TestPhaseNoise_QDX7800", {{4, 6, 6, "\nTested at 1 GHz\n"}}},
    {"TestResiduals_QDX7800", {{5, 3, 3, nullptr}}},
    {"TestSpurious_QDX7800", {{5, 220, 220, nullptr}}},
    {"TestTimebase_QDX7800", {{3, 1, 1, nullptr}}},
    {"TestVSGAmplitude_QDX7800", {{4, 400, 400, "\nTest Limit +/- 1.00 dB\n"}}},
    {"TestVSGIQImbalance_QDX7800", {{4, 200, 200, nullptr}}},
    {"TestVSGCarrierFT_QDX7800", {{4, 200, 200, nullptr}}},
    {"TestTimebase_MZ860", {{3, 1, 1, nullptr}}},
    {"TestAmplitudeLo_MZ860",
     {{8, 6, 6, "\nNormal Sweep Mode\n"}, {8, 6, 6, "\nFast Sweep Mode\n"}}},
    {"TestAmplitudeHi_MZ860",
     {{8, 476, 449, "\nNormal Sweep Mode\n"}, {8, 476, 449, "\nFast Sweep Mode\n"}}},
    {"TestPreselectorAccuracy_MZ860", {{8, 129, 129, limitsLead}}},
    {"TestPhaseNoiseLow_MZ860", {{4, 6, 6, "\nTested at 1 GHz\n"}}},
    {"TestPhaseNoiseHigh_MZ860", {{4, 2, 2, "\nTested at 20.0 GHz\n"}}},
    {"TestDANL_MZ860", {{5, 5, 5, nullptr}}},
    {"TestResiduals_MZ860", {{5, 3, 3, nullptr}}},
    {"TestSpurious_MZ860", {{5, 435, 408, nullptr}}},
    {"TestIP2_MZ860", {{4, 244, 231, nullptr}}},
    {"TestIP3_MZ860", {{4, 434, 408, nullptr}}},
    {"TestLOLeakage_MZ860", {{5, 277, 260, nullptr}}},
    {"TestVSWR_MZ860", {{4, 801, 752, nullptr}}},
    {"TestIFOutputAmplitude_MZ860", {{4, 79, 79, nullptr}}},
    {"TestIFOutputImageResponse_MZ860", {{4, 79, 79, nullptr}}},
};

class SizedTest : public ReportedTest
{
public:
    SizedTest(Bench* bench, Preferences* prefs, const SessionTestEntry& entry)
        : ReportedTest(bench, prefs, entry)
    {
        const bool option = entry.argument == 1;
        for (const SectionSize& section : sectionSizes) {
            if (std::strcmp(section.className, entry.testClass->className) != 0)
                continue;
            for (const TableSize& table : section.tables) {
                tables.push_back(table);
                tables.back().rows = option ? table.rowsWithOption : table.rows;
            }
        }
    }

    void writeReport(ReportDocument* document) override
    {
        for (const TableSize& table : tables) {
            if (table.lead != nullptr)
                document->addText(QString::fromLatin1(table.lead));
            writeTable(document, table.columns, table.rows);
        }
    }

    int rowCount() const override
    {
        int sum = 0;
        for (const TableSize& table : tables)
            sum += table.rows;
        return sum;
    }

    std::vector<TableSize> tables;
};

FacilityInfo facility()
{
    FacilityInfo info;
    info.reportNumber = QStringLiteral("R-17");
    info.calibrationDueDate = QDate(2027, 3, 9);
    info.customerName = QStringLiteral("Northfield Test Range");
    info.operatorName = QStringLiteral("Dana Whitlock");
    info.facilityName = QStringLiteral("Veltrace Service Lab");
    info.temperature = QStringLiteral("23.1");
    info.relativeHumidity = QStringLiteral("41");
    return info;
}

int pdfPageCount(const QByteArray& pdf)
{
    return pdf.count("/Type /Page\n");
}

using MakeTest =
    std::function<ReportedTest*(CalibrationSession&, Preferences*, const SessionTestEntry&)>;

// Writes the session's report to PDF once per iteration; rows counts the rows of the sections.
void reportToPdf(benchmark::State& state, DeviceName kind, const QString& model,
                 const MakeTest& makeTest)
{
    ensureApplication();
    Preferences prefs;
    auto session = std::make_unique<CalibrationSession>(kind, &prefs);
    int rows = 0;
    for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kind)) {
        ReportedTest* test = makeTest(*session, &prefs, entry);
        session->tests.append(test);
        // Internal tests have no section.
        if (!entry.isInternal)
            rows += test->rowCount();
    }
    const FacilityInfo info = facility();
    QTemporaryDir folder;
    SaveTo prompts(folder.filePath(QStringLiteral("report.pdf")));
    QByteArray pdf;
    for (auto _ : state) {
        if (!writeCalibrationReport(session.get(), &info, model, QStringLiteral("22104123"),
                                    QStringLiteral("3.3.7"), false, false) ||
            prompts.messages != 0) {
            state.SkipWithError("the PDF was not written");
            return;
        }
        state.PauseTiming();
        QFile file(prompts.path);
        pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        state.ResumeTiming();
    }
    state.counters["tests"] = static_cast<double>(session->tests.size());
    state.counters["rows"] = rows;
    state.counters["pages"] = pdfPageCount(pdf);
    state.counters["pdf_kB"] = static_cast<double>(pdf.size()) / 1024.0;
    state.counters["time_per_row"] = benchmark::Counter(
        rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Rows per test from 20 to 500: the time per row should not grow with the tables.
void qdx7800ReportToPdf(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    reportToPdf(
        state, DeviceName::QDX7800, QStringLiteral("QDX7800"),
        [rows](CalibrationSession& session, Preferences* prefs, const SessionTestEntry& entry) {
            return new SweptTest(&session.bench, prefs, entry, rows);
        });
}
BENCHMARK(qdx7800ReportToPdf)->Arg(20)->Arg(120)->Arg(240)->Arg(500)->Unit(benchmark::kMillisecond);

// Every test with its real tables: the QDX7800 (about 4,000 rows), the MZ860B (tables of 476
// rows) and the MZ860B with the IF-output option (449 rows).
void realSizeReportToPdf(benchmark::State& state)
{
    struct Model
    {
        DeviceName kind;
        const char* text;
    };
    static const Model models[] = {{DeviceName::QDX7800, "QDX7800"},
                                   {DeviceName::MZ860B, "MZ860B"},
                                   {DeviceName::MZ860BOptIF, "MZ860B"}};
    const Model& model = models[state.range(0)];
    state.SetLabel(std::string(model.text) + (model.kind == DeviceName::MZ860BOptIF ? " IF" : ""));
    reportToPdf(state, model.kind, QString::fromLatin1(model.text),
                [](CalibrationSession& session, Preferences* prefs, const SessionTestEntry& entry) {
                    return new SizedTest(&session.bench, prefs, entry);
                });
}
BENCHMARK(realSizeReportToPdf)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
