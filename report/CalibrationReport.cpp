/*
 * Assembles the calibration report in a fixed order through a ReportWriter that owns one
 * ReportDocument. The order is header tables, DUT components, equipment, test summary, per-test
 * sections, then a save dialog. The writer holds references to the session, facility info and
 * model, so it lives only inside writeCalibrationReport. The condition is computed once and drives
 * both the title banner's condition line and the Facility table's Limitations row. The summary
 * removes line breaks from test names in place, so the sections written after it show the one-line
 * names too.
 */
#include "report/CalibrationReport.h"
#include "report/ReportFonts.h"

#include "app/AboutText.h"
#include "core/Preferences.h"
#include "report/CalibrationCondition.h"
#include "report/EquipmentTable.h"
#include "report/ReportDocument.h"
#include "session/CalTest.h"
#include "session/CalibrationSession.h"
#include "session/FacilityInfo.h"

#include <QDateTime>
#include <QFont>

namespace {

using Rows = QVector<QPair<QString, QString>>;

// A table of two columns, the first headed by the title (30 %), the second unheaded (70 %).
void addKeyTable(ReportDocument& report, const QString& title, const Rows& rows)
{
    report.beginTable({{title, 30}, {QString(), 70}}, false, true);
    for (const auto& row : rows)
        report.addRow({row.first, row.second});
    report.endTable();
    // The blank lines keep consecutive key tables and the following banner apart.
    report.addText(QStringLiteral("\n\n"));
}

QString sectionStatus(const CalTest& test)
{
    if (test.passed)
        return QStringLiteral("Passed");
    // Both callers pass only performed tests, so a test that did not pass reads Review when
    // flagged for review and Failed otherwise.
    return test.reviewOnFail ? QStringLiteral("Review") : QStringLiteral("Failed");
}

class ReportWriter
{
public:
    ReportWriter(CalibrationSession& session, const FacilityInfo& info, const QString& model)
        : session(session), info(info), model(model),
          reportBanner(QStringLiteral("Report: ") + info.reportNumber + QLatin1Char('\n') + model)
    {
    }

    void writeHeader(const CalibrationCondition& condition, const QString& conditionText,
                     const QString& serial, const QString& firmware)
    {
        // A session without preferences is treated as non-production and gets the plain title.
        const bool production = session.preferences != nullptr && session.preferences->isProduction;
        const QDateTime now = QDateTime::currentDateTime();
        report.addTitleBanner(reportTitle(production) + QLatin1Char('\n') + model,
                              now.toString(QStringLiteral("ddd MMM d yyyy")) + QLatin1Char('\n') +
                                  conditionText);

        addKeyTable(report, QStringLiteral("General"),
                    {{QStringLiteral("Report Number"), info.reportNumber},
                     {QStringLiteral("Model Number"), model},
                     {QStringLiteral("Serial Number"), serial},
                     {QStringLiteral("Firmware Version"), firmware},
                     {QStringLiteral("Manufacturer"), QStringLiteral("Veltrace")},
                     {QStringLiteral("Calibration Due"),
                      info.calibrationDueDate.toString(QStringLiteral("MMM d yyyy"))}});

        // The city, state and zip line is joined with a comma only when it is present, so an empty
        // one leaves no trailing comma.
        QString address = info.customerAddress;
        if (!info.customerCityStateZip.isEmpty())
            address += QStringLiteral(", ") + info.customerCityStateZip;
        addKeyTable(report, QStringLiteral("Customer"),
                    {{QStringLiteral("Customer"), info.customerName},
                     {QStringLiteral("Address"), address},
                     {QStringLiteral("Phone"), info.customerPhone},
                     {QStringLiteral("Email"), info.customerEmail}});

        Rows facility = {
            {QStringLiteral("Facility"), info.facilityName},
            {QStringLiteral("Operator"), info.operatorName},
            {QStringLiteral("Address"), info.labAddress},
            {QStringLiteral("City"), info.labCity},
            {QStringLiteral("State"), info.labState},
            {QStringLiteral("Zip"), info.labZip},
            {QStringLiteral("Country"), info.labCountry},
            {QStringLiteral("Phone"), info.labPhone},
            {QStringLiteral("Email"), info.labEmail},
            {QStringLiteral("Test Manager"),
             QStringLiteral("Veltrace Field Calibration Software Version ") +
                 QLatin1String(kProgramVersion)},
            {QStringLiteral("Temperature"), info.temperature + QStringLiteral(" Celsius")},
            {QStringLiteral("Humidity"), info.relativeHumidity + QLatin1Char('%')},
        };
        // Written for a frequency-limited test, whether or not a required test is missing too.
        if (condition.frequencyLimited)
            facility.append({QStringLiteral("Limitations"), limitationText(condition.limitHz)});
        addKeyTable(report, QStringLiteral("Facility"), facility);
        report.addPageBreak();
    }

    void writeDutComponents()
    {
        const QVector<DutComponent>& components = session.bench.dutComponents;
        // With no DUT components, neither the banner nor the table is written.
        if (components.isEmpty())
            return;
        report.addTitleBanner(reportBanner, QStringLiteral("DUT Component Summary\n"));
        report.beginTable({{QStringLiteral("Model"), 50}, {QStringLiteral("Serial #"), 50}}, false,
                          true);
        for (const DutComponent& component : components) {
            report.addRow({deviceModelName(component.kind),
                           QString::number(static_cast<int32_t>(component.serial)).trimmed()});
        }
        report.endTable();
        report.addText(QStringLiteral("\n\n"));
    }

    void writeEquipment()
    {
        report.addTitleBanner(reportBanner, QStringLiteral("Test Equipment Summary\n"));
        // true selects the report's form of the equipment table; the certificate passes false.
        addEquipmentTable(&session, &report, true);
        report.addText(QStringLiteral("\n\n"));
    }

    void writeTestSummary()
    {
        report.addTitleBanner(reportBanner, QStringLiteral("Test Summary\n"));
        report.beginTable({{QStringLiteral("Test"), 70}, {QStringLiteral("Status"), 30}}, false,
                          true);
        for (CalTest* test : qAsConst(session.tests)) {
            // Only counted tests that were performed or are required get a row. A skipped optional
            // test is left out, while a skipped required one shows Not Completed.
            if (test == nullptr || !CalibrationCondition::isCounted(*test) ||
                !(test->testPerformed || test->required))
                continue;
            // The test keeps the one-line name: later banners, lists and files show it so.
            test->name.remove(QLatin1Char('\n'));
            report.addRow({test->name, testSummaryStatus(*test)});
        }
        report.endTable();
        report.addPageBreak();
    }

    void writeSections()
    {
        const QTextCharFormat resultLabel = fontFormat(ReportFonts::sans(), 10);
        const QTextCharFormat resultStatus = fontFormat(ReportFonts::sans(), 14, QFont::Bold);
        for (CalTest* test : qAsConst(session.tests)) {
            // Sections follow every performed, non-internal test. Unlike the summary they do not
            // skip not-applicable tests, so such a test can get a section without a summary row.
            if (test == nullptr || !test->testPerformed || test->isInternal)
                continue;
            report.addTitleBanner(reportBanner, test->name);
            report.addFormattedText(QStringLiteral("Test Result    "), resultLabel);
            report.addFormattedText(sectionStatus(*test), resultStatus);
            // A performed test with no test points gets a placeholder line instead of its own
            // report writer.
            if (test->testPoints.isEmpty())
                report.addText(QStringLiteral("\n\nUnable to measure"));
            else
                test->writeReport(&report);
            report.addPageBreak();
        }
    }

    bool save(const QString& serial)
    {
        return report.saveWithDialog(ReportDocument::pdfBaseName(info.reportNumber, model, serial,
                                                                 QStringLiteral("report")));
    }

private:
    CalibrationSession& session;
    const FacilityInfo& info;
    // Held by reference: the caller's model string must stay alive for as long as the writer does.
    const QString& model;
    const QString reportBanner;
    ReportDocument report;
};

} // namespace

QString reportTitle(bool isProduction)
{
    return isProduction ? QStringLiteral("Production Calibration Report")
                        : QStringLiteral("Calibration Report");
}

QString limitationText(double limitHz)
{
    // Hz are shown in MHz to six significant digits: 1234567890 Hz gives 1234.57 MHz, and 6e9 Hz
    // gives 6000 MHz.
    return QStringLiteral("Limited calibration up to ") + QString::number(limitHz / 1e6, 'g', 6) +
           QStringLiteral(" MHz. ");
}

QString testSummaryStatus(const CalTest& test)
{
    // A skipped test reads Not Completed before its pass or review flags are looked at.
    if (!test.testPerformed)
        return QStringLiteral("Not Completed");
    return sectionStatus(test);
}

bool writeCalibrationReport(CalibrationSession* session, const FacilityInfo* info,
                            const QString& model, const QString& serial, const QString& firmware,
                            bool newDevice, bool unitAdjusted)
{
    // A null info falls back to default-constructed facility fields, so the tables are still
    // written.
    const FacilityInfo blank;
    ReportWriter writer(*session, info != nullptr ? *info : blank, model);
    // The condition reads only pass, performed, required and limit flags, so the later name edits
    // in the summary do not change it.
    const CalibrationCondition condition = CalibrationCondition::of(session->tests);
    writer.writeHeader(condition, condition.reportText(newDevice, unitAdjusted), serial, firmware);
    writer.writeDutComponents();
    writer.writeEquipment();
    writer.writeTestSummary();
    writer.writeSections();
    return writer.save(serial);
}
