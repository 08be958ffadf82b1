/*
 * Lays out the certificate of calibration in a single ReportDocument and then asks for the file.
 * It writes the letterhead and key-value columns for the certificate, instrument and environment,
 * then the standards table, the fixed certification paragraph, a signature block and a notes
 * section. Its Condition Completed entry comes from the same test condition the report uses,
 * through certificateText. A null info falls back to default-constructed facility fields.
 */
#include "report/CertificateOfCalibration.h"
#include "report/ReportFonts.h"

#include "report/CalibrationCondition.h"
#include "report/EquipmentTable.h"
#include "report/ReportDocument.h"
#include "session/CalibrationSession.h"
#include "session/FacilityInfo.h"

#include <QDateTime>
#include <QFont>

namespace {

const char* const certificationText =
    "Veltrace certifies that this instrument has been compared in accordance with the above "
    "referenced procedure, using the listed standards, which have accuracies traceable to the "
    "National Institute of Standards and Technology.  The accuracy of these standards is either "
    "derived from physical constants, ratio measurements, or consensus standards. The results "
    "contained herein relate only to the item calibrated.  A test uncertainty ratio (TUR) of at "
    "least 4:1 is maintained unless otherwise stated. The test uncertainty ratio (TUR) for "
    "amplitude accuracy is 3.85:1 below 6 GHz, and 2.78:1 above 6 GHz. For more information, see "
    "the Field Calibration Manual.";

const QString dateFormat = QStringLiteral("MMMM d, yyyy");

void addHeadingLeft(ReportDocument& certificate, const QString& text, int level)
{
    certificate.addHeading(text, level);
    // Left alignment is set after each heading is added; the three headings placed through this
    // helper all call it the same way.
    certificate.setAlignment(Qt::AlignLeft);
}

} // namespace

QString certificateOptionSuffix(const QString& deviceOptions)
{
    QString suffix;
    // Each comma-separated part that parses as a base-10 integer from 0 to 99 becomes a dash and
    // two digits, and any other part is dropped. For example, "3,12,abc,150" gives "-03-12", and
    // an empty string gives no suffix.
    for (const QString& part : deviceOptions.split(QLatin1Char(','))) {
        bool ok = false;
        const int option = part.toInt(&ok, 10);
        if (ok && option >= 0 && option <= 99)
            suffix += QStringLiteral("-%1").arg(option, 2, 10, QLatin1Char('0'));
    }
    return suffix;
}

bool writeCertificate(CalibrationSession* session, const FacilityInfo* info, const QString& model,
                      const QString& serial)
{
    const FacilityInfo blank;
    const FacilityInfo& facility = info != nullptr ? *info : blank;
    const CalibrationCondition condition = CalibrationCondition::of(session->tests);
    ReportDocument certificate;

    certificate.addLetterhead();
    addHeadingLeft(certificate, QStringLiteral("Certificate of Calibration"), 1);
    certificate.addKeyValueColumns(
        {{QStringLiteral("Certificate Number"), facility.reportNumber + QLatin1Char('\n')},
         {QStringLiteral("Calibration Date"), QDateTime::currentDateTime().toString(dateFormat)},
         {QStringLiteral("Calibration Due Date"),
          facility.calibrationDueDate.toString(dateFormat) + QLatin1Char('\n')},
         {QStringLiteral("Condition Received"), facility.conditionReceived},
         {QStringLiteral("Condition Completed"), condition.certificateText()}},
        {{QStringLiteral("Customer"),
          QStringLiteral("\n\n") + facility.customerName + QLatin1Char('\n') +
              facility.customerAddress + QLatin1Char('\n') + facility.customerCityStateZip +
              QLatin1Char('\n') + facility.customerPhone + QLatin1Char('\n') +
              facility.customerEmail + QLatin1Char('\n')}});

    addHeadingLeft(certificate, QStringLiteral("Instrument Tested"), 2);
    certificate.addKeyValueColumns(
        {{QStringLiteral("Manufacturer"), QStringLiteral("Veltrace")},
         {QStringLiteral("Model"), model + certificateOptionSuffix(facility.deviceOptions)}},
        {{QStringLiteral("Serial Number"), serial}});

    addHeadingLeft(certificate, QStringLiteral("Equipment & Environment"), 2);
    certificate.addKeyValueColumns(
        {{QStringLiteral("Temperature"), facility.temperature + QStringLiteral(" \u00B0C")}},
        {{QStringLiteral("Humidity"), facility.relativeHumidity + QStringLiteral("% RH")}});

    certificate.addHeading(QStringLiteral("Standards Used"), 3);
    // false selects the certificate's form of the equipment table, where the report passes true.
    addEquipmentTable(session, &certificate, false);

    certificate.setAlignment(Qt::AlignLeft);
    certificate.addFormattedText(QString::fromLatin1(certificationText) +
                                     QStringLiteral("\n\n\n\n"),
                                 fontFormat(ReportFonts::serif(), 8));
    const QTextCharFormat signature = fontFormat(ReportFonts::serif(), 11);
    // A row of 43 underscores forms the signature line above the operator's bold name.
    certificate.addFormattedText(QString(43, QLatin1Char('_')) + QLatin1Char('\n'), signature);
    certificate.addFormattedText(facility.operatorName + QLatin1Char('\n'),
                                 fontFormat(ReportFonts::serif(), 11, QFont::Bold));
    certificate.addFormattedText(QStringLiteral("Metrology Technician\n"), signature);

    // The notes start on a page of their own unless the certificate already runs long.
    if (!certificate.exceedsLineLimit())
        certificate.addPageBreak();
    // The Notes heading follows either the page break or the signature block directly.
    addHeadingLeft(certificate, QStringLiteral("Notes"), 2);
    // Notes are set in the same 11-point serif format as the signature block.
    certificate.addFreeText(facility.notes, signature);

    // The cert tag keeps this file's base name apart from the report's, which is built from the
    // same report number, model and serial.
    return certificate.saveWithDialog(
        ReportDocument::pdfBaseName(facility.reportNumber, model, serial, QStringLiteral("cert")));
}
