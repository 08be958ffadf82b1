/*
 * Turns a session's print requests into report and certificate builds. reportedUnit picks the
 * unit's texts, from session.measuredUnit when its model is set and otherwise from the bench
 * wrapper that the session's device name selects; a placeholder serial is blanked. Each request
 * first refuses while a test runs, before anything reads the tests or wrappers. The certificate
 * request also gathers the certificate's gaps and asks the operator. Then the facility info, with
 * refused numbers stripped, goes to writeCalibrationReport or writeCertificate under a busy
 * cursor.
 */
#include "report/ReportRequests.h"

#include "core/BusyCursor.h"
#include "core/PromptService.h"
#include "report/CalibrationReport.h"
#include "report/CertificateOfCalibration.h"
#include "report/EquipmentTable.h"
#include "session/CalTest.h"
#include "session/CalibrationSession.h"
#include "session/FacilityEntry.h"
#include "session/FacilityInfo.h"

#include <QPushButton>

#include <algorithm>
#include <initializer_list>

namespace {

const QString notApplicable = QStringLiteral("N/A");
const QString noDeviceAttached = QStringLiteral("No Device Attached");

// Codes count from one: for a KR80, code 2 gives "KR80C", while 0, a negative code or 4 gives "No
// Device Attached". The cast lets the signed code be compared with the list's unsigned size.
QString byTypeCode(int32_t typeCode, std::initializer_list<const char*> modelsFromOne)
{
    if (typeCode < 1 || typeCode > static_cast<int32_t>(modelsFromOne.size()))
        return noDeviceAttached;
    return QString::fromLatin1(*(modelsFromOne.begin() + (typeCode - 1)));
}

// The builders read every test's points and tables and the DUT's wrapper, which a running test's
// worker is writing; the operator prints once the test has ended.
bool refusedWhileATestRuns(const CalibrationSession& session, const char* document)
{
    // False lets the caller go on. True means the operator was warned, and each caller then
    // returns false without building.
    if (!session.isAnyTestRunning())
        return false;
    prompts().warning(nullptr, QStringLiteral("Warning"),
                      QStringLiteral("A test is running. Print the %1 when it has ended.")
                          .arg(QLatin1String(document)));
    return true;
}

// What a certificate would state without ground, one line each; empty for a complete one.
QStringList certificateGaps(CalibrationSession& session, const FacilityInfo& info,
                            const DutTexts& unit)
{
    // Each failed check adds one line, and the dialog lists them in this order.
    QStringList gaps;
    if (!namesAUnit(unit))
        gaps << QStringLiteral("No unit serial number: the unit is not connected and the session "
                               "does not name the unit its results were measured on.");
    if (info.reportNumber.trimmed().isEmpty())
        gaps << QStringLiteral("No certificate number: the Report/Cert Number on the Information "
                               "page is empty.");
    // Null entries and internal tests never count as performed.
    const bool anyPerformed =
        std::any_of(session.tests.begin(), session.tests.end(), [](const CalTest* test) {
            return test != nullptr && test->testPerformed && !test->isInternal;
        });
    if (!anyPerformed)
        gaps << QStringLiteral("No test has been performed.");
    // The certificate's text says the unit was compared "using the listed standards".
    if (equipmentRows(session.bench).isEmpty())
        gaps << QStringLiteral("No standards: the Standards Used table is empty, as no lab "
                               "equipment is connected or chosen on the Equipment page.");
    // Each refused number is blanked later by FacilityEntry::withoutRefusedNumbers in
    // requestCalibrationCert, which is why every problem line says so.
    for (const QString& problem : FacilityEntry::numberProblems(info))
        gaps << problem + QStringLiteral(" The value is left blank on the certificate.");
    return gaps;
}

// Asks whether a certificate with gaps is printed all the same; true for "Print anyway".
bool printIncompleteCertificate(const QStringList& gaps)
{
    // NoButton leaves only the two buttons added below.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Incomplete Certificate"),
                    QStringLiteral("This certificate is incomplete:\n\n- ") +
                        gaps.join(QStringLiteral("\n- ")) +
                        QStringLiteral("\n\nPrint the certificate anyway?"),
                    QMessageBox::NoButton);
    QPushButton* print = box.addButton(QStringLiteral("Print anyway"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so Enter or Esc never prints.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    prompts().exec(&box);
    // Closing the box any way other than clicking "Print anyway" returns false.
    return box.clickedButton() == print;
}

} // namespace

QString dutSerialText(int32_t serial)
{
    // The unsigned cast makes -1 read "4294967295" and not "-1". namesAUnit and reportedUnit
    // compare serials against these exact texts.
    return QString::number(static_cast<uint32_t>(serial), 10);
}

QString kr80ModelName(int32_t typeCode)
{
    return byTypeCode(typeCode, {"KR80A", "KR80C", "KR80D"});
}

QString ltModelName(int32_t typeCode)
{
    // The first LT12 has no revision letter on its documents.
    return byTypeCode(typeCode, {"LT12", "LT12B", "LT390A", "LT390B"});
}

bool isChamberLine(DeviceName kind)
{
    // The range check relies on the enum's declaration order: every kind declared from
    // VortaForward to SP6TXKD900 inclusive counts as a chamber line, so reordering the enum
    // changes the result.
    return static_cast<int>(kind) >= static_cast<int>(DeviceName::VortaForward) &&
           static_cast<int>(kind) <= static_cast<int>(DeviceName::SP6TXKD900);
}

DutTexts dutTexts(CalibrationSession& session)
{
    Bench& bench = session.bench;
    using D = DeviceName;
    // Each case reads the wrapper that Bench::selectDut maps the same kind to; for example,
    // PhaseNoiseTestSystem reads zdDevice. KR80 and LT models follow the wrapper's type code, not
    // the session's kind, so a detached unit gives "No Device Attached".
    switch (session.deviceName) {
    case D::KR80A:
    case D::KR80C:
    case D::KR80D:
        return {kr80ModelName(bench.krDevice.deviceType()),
                dutSerialText(bench.krDevice.serialNumber()),
                QString::number(bench.krDevice.firmwareVersion())};
    case D::QDX7800:
        return {QStringLiteral("QDX7800"), dutSerialText(bench.qdxDevice.serialNumber()),
                bench.qdxDevice.firmwareString()};
    case D::ZD600:
        return {QStringLiteral("ZD600"), dutSerialText(bench.zdDevice.serialNumber()),
                notApplicable};
    case D::PhaseNoiseTestSystem:
        return {QStringLiteral("Phase Noise Test System"),
                dutSerialText(bench.zdDevice.serialNumber()), notApplicable};
    case D::JDLT7:
        return {QStringLiteral("JDLT-7"), dutSerialText(bench.jdltDevice.serialNumber()),
                notApplicable};
    case D::TWX3:
    case D::TWX70:
        // The switch's identify reply holds its serial and its model word (0x02020202 for a
        // TWX3), no firmware version: the model word is no version to print.
        return {session.deviceName == D::TWX3 ? QStringLiteral("TWX3") : QStringLiteral("TWX70"),
                dutSerialText(bench.twxDevice.serialNumber()), notApplicable};
    case D::LT12A:
    case D::LT12B:
    case D::LT390A:
    case D::LT390B:
        return {ltModelName(bench.ltDevice.deviceType()),
                dutSerialText(bench.ltDevice.serialNumber()), bench.ltDevice.firmwareString()};
    case D::MZ700A:
    case D::MZ700B:
    case D::MZ700C:
    case D::MZ860B:
    case D::MZ860BOptIF:
    case D::MZ860C:
    case D::MZ860COptIF:
        return {bench.mzDevice.modelName(), dutSerialText(bench.mzDevice.serialNumber()),
                bench.mzDevice.firmwareString()};
    case D::NV290:
        return {bench.nvDevice.modelName(), dutSerialText(bench.nvDevice.serialNumber()),
                bench.nvDevice.firmwareString()};
    case D::HW17A:
    case D::HW380A:
        return {session.deviceName == D::HW17A ? QStringLiteral("HW17A") : QStringLiteral("HW380A"),
                dutSerialText(bench.hwDevice.serialNumber()), QStringLiteral("1")};
    case D::YLM700:
        return {QStringLiteral("YLM700"), dutSerialText(bench.ylm700Device.serialNumber()),
                bench.ylm700Device.firmwareString()};
    case D::XKD37A:
        return {QStringLiteral("XKD37A"), dutSerialText(bench.xkd37Device.serialNumber()),
                QString::number(bench.xkd37Device.firmwareVersion())};
    case D::XKD80A:
    case D::XKD900A:
        return {bench.xkdDevice.modelName(), dutSerialText(bench.xkdDevice.serialNumber()),
                QString::number(bench.xkdDevice.firmwareVersion())};
    case D::VortaForward:
        return {QString::asprintf("VORTA %d Forward", bench.switchMatrix.GetVORTANumber()),
                notApplicable, notApplicable};
    case D::VortaReverse:
        return {QString::asprintf("VORTA %d Reverse", bench.switchMatrix.GetVORTANumber()),
                notApplicable, notApplicable};
    case D::SP6TMZ700:
        return {QStringLiteral("SP6T MZ700"), notApplicable, notApplicable};
    case D::Agilent8769MMZ860:
        return {QStringLiteral("SP6T MZ860"), notApplicable, notApplicable};
    case D::Agilent8769MMZ700:
        return {QStringLiteral("SP6T MZ860 for MZ700s"), notApplicable, notApplicable};
    case D::SP6TXKD900:
        return {QStringLiteral("SP6T XKD900"), notApplicable, notApplicable};
    }
    // Reached only by a value outside the enumerators handled above.
    return {QStringLiteral("No Device Attached"), notApplicable, notApplicable};
}

bool namesAUnit(const DutTexts& texts)
{
    // Every condition must hold. A serial that reportedUnit has already cleared is empty, so it
    // fails here too.
    return !texts.model.isEmpty() && texts.model != noDeviceAttached && !texts.serial.isEmpty() &&
           texts.serial != notApplicable && texts.serial != dutSerialText(0) &&
           texts.serial != dutSerialText(-1);
}

DutTexts reportedUnit(CalibrationSession& session)
{
    // An empty measuredUnit model means the session knows no measured unit, so the wrapper is read
    // as it is now.
    DutTexts texts =
        session.measuredUnit.model.isEmpty() ? dutTexts(session) : session.measuredUnit;
    // The 0 or 4294967295 of a wrapper that holds no unit is no serial: the cell stays empty, as
    // the standards table leaves it.
    if (texts.serial == dutSerialText(0) || texts.serial == dutSerialText(-1))
        texts.serial.clear();
    return texts;
}

bool requestCalibrationReport(CalibrationSession& session, const FacilityInfo* info, bool newDevice,
                              bool unitAdjusted)
{
    if (refusedWhileATestRuns(session, "report"))
        return false;
    const DutTexts texts = reportedUnit(session);
    // A chamber line overrides both flags whatever the caller passed.
    if (isChamberLine(session.deviceName)) {
        newDevice = false;
        unitAdjusted = true;
    }
    // An environment value the Information page refuses is no measurement to print.
    const FacilityInfo printed =
        FacilityEntry::withoutRefusedNumbers(info != nullptr ? *info : FacilityInfo());
    // A long report takes seconds to build and print; the save dialog gets the normal cursor.
    const BusyCursor busy;
    return writeCalibrationReport(&session, &printed, texts.model, texts.serial, texts.firmware,
                                  newDevice, unitAdjusted);
}

bool requestCalibrationCert(CalibrationSession& session, const FacilityInfo* info)
{
    // The chamber check comes first, so a chamber line is refused without any warning or question.
    if (isChamberLine(session.deviceName) || refusedWhileATestRuns(session, "certificate"))
        return false;
    const DutTexts texts = reportedUnit(session);
    const FacilityInfo typed = info != nullptr ? *info : FacilityInfo();
    // Gaps are judged on the info as typed. The refused numbers are stripped only afterwards, so
    // numberProblems still sees them.
    const QStringList gaps = certificateGaps(session, typed, texts);
    if (!gaps.isEmpty() && !printIncompleteCertificate(gaps))
        return false;
    const FacilityInfo printed = FacilityEntry::withoutRefusedNumbers(typed);
    const BusyCursor busy;
    return writeCertificate(&session, &printed, texts.model, texts.serial);
}
