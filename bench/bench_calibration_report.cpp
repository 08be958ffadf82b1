// A full calibration report of the largest session (the QDX7800's 34 tests, every one performed
// with its points, a result table and a chart) from the session to the PDF file, as the Print
// page's button runs it. Run by hand, offscreen.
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

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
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

// A finished test of the session: its points in a table and a chart of them, as the suites'
// sections look.
class FinishedTest : public CalTest
{
public:
    FinishedTest(Bench* bench, Preferences* prefs, const SessionTestEntry& entry, int points)
        : CalTest(bench, prefs, entry.title, entry.limitsKey, entry.limitCount, entry.isInternal,
                  entry.reviewOnFail, entry.isFrequencyLimited, entry.required)
    {
        frequencyLimit = entry.frequencyLimit;
        testPerformed = true;
        passed = true;
        for (int i = 0; i < points; ++i) {
            TestPoint point;
            point.frequency = 10e6 + i * 25e6;
            point.actual_val = -10.0 + 0.4 * std::sin(i * 0.3);
            point.min_val = -11.5;
            point.max_val = -8.5;
            point.uses_min = point.uses_max = point.pass = true;
            testPoints.append(point);
        }
    }

    bool checkEquipment(bool) override { return true; }
    void run() override {}

    void writeReport(ReportDocument* document) override
    {
        document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 25},
                              {QStringLiteral("Measured\n(dBm)"), 25},
                              {QStringLiteral("Limits\n(dBm)"), 30},
                              {QStringLiteral("Result"), 20}},
                             true, true);
        QList<int> x;
        QList<double> data, lower, upper;
        for (const TestPoint& point : qAsConst(testPoints)) {
            document->addRow({QString::asprintf("%.2f", point.frequency / 1e6),
                              QString::asprintf("%.2f", point.actual_val),
                              QString::asprintf("%.1f to %.1f", point.min_val, point.max_val),
                              QStringLiteral("Pass")});
            x.append(static_cast<int>(point.frequency / 1e6));
            data.append(point.actual_val);
            lower.append(point.min_val);
            upper.append(point.max_val);
        }
        document->endTable();
        MiniPlot plot;
        plot.setTitle(name);
        plot.setXLabel(QStringLiteral("Frequency (MHz)"));
        plot.setYLabel(QStringLiteral("Level (dBm)"));
        plot.setXValues(x);
        plot.setData(data);
        plot.setLowerLimits(lower);
        plot.setUpperLimits(upper);
        document->addImage(plot.grab().toImage(), 1.0);
    }
};

std::unique_ptr<CalibrationSession> qdx7800Session(Preferences* prefs, int points)
{
    auto session = std::make_unique<CalibrationSession>(DeviceName::QDX7800, prefs);
    for (const SessionTestEntry& entry : SessionCatalogue::testEntries(DeviceName::QDX7800))
        session->tests.append(new FinishedTest(&session->bench, prefs, entry, points));
    return session;
}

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

void qdx7800ReportToPdf(benchmark::State& state)
{
    ensureApplication();
    Preferences prefs;
    const std::unique_ptr<CalibrationSession> session =
        qdx7800Session(&prefs, static_cast<int>(state.range(0)));
    const FacilityInfo info = facility();
    QTemporaryDir folder;
    SaveTo prompts(folder.filePath(QStringLiteral("report.pdf")));
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!writeCalibrationReport(session.get(), &info, QStringLiteral("QDX7800"),
                                    QStringLiteral("22104123"), QStringLiteral("3.3.7"), false,
                                    false) ||
            prompts.messages != 0) {
            state.SkipWithError("the PDF was not written");
            break;
        }
        bytes = QFileInfo(prompts.path).size();
    }
    state.counters["tests"] = static_cast<double>(session->tests.size());
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024.0;
}
// Points per test: a short sweep and a long one.
BENCHMARK(qdx7800ReportToPdf)->Arg(20)->Arg(120)->Unit(benchmark::kMillisecond);

} // namespace
