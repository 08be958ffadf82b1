/*
 * Implements the VISA plumbing and calibration due-date check shared by every lab driver.
 * connectResource opens the process-wide resource manager on demand, opens the session and calls
 * the virtual identify so a driver can supply model and serial. It then looks up the date stored
 * under the serial and asks the operator when none is stored or it has expired; only a date after
 * today is accepted and stored. Commands are formatted in the C locale and capped at 63 bytes.
 * Replies are read into zero-filled buffers and parsed by leadingNumber, so unusable replies end
 * as NaN or nullopt.
 */
#include "instruments/lab/CTestEquipment.h"

#include "core/AppSettings.h"
#include "core/PromptService.h"
#include "instruments/lab/QDateDialog.h"
#include "vt_os.h"

#include <QApplication>
#include <QCalendarWidget>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <limits>

// Shared by every driver and opened lazily by connectResource.
ViSession defaultResourceManager = 0;
// Any nonzero value makes the next connectResource retry viOpenDefaultRM.
ViStatus resourceManagerStatus = -1;

// With an empty serial nothing is stored, so such an instrument is asked for its date at every
// connection.
void storeCalDueDate(const QString& serial, const QDate& date)
{
    if (serial.isEmpty())
        return;
    DueDateSettings settings;
    settings.setValue(serial, date);
}

CTestEquipment::CTestEquipment(const QString& displayName) : displayName(displayName) {}

CTestEquipment::~CTestEquipment() = default;

QDate askNewCalDueDate(const QString& dialogName, const QDate& current, const QString& serial)
{
    const QDate entered = QDateDialog::enterDate(dialogName, current);
    // A date not strictly after today falls back to current: today itself keeps current, tomorrow
    // is taken, and an invalid entry keeps current.
    const QDate result = (entered.isValid() && entered > QDate::currentDate()) ? entered : current;
    // Stored even when unchanged, including when current is itself expired or invalid.
    storeCalDueDate(serial, result);
    return result;
}

bool checkUnitCalDueDate(const QString& serial, const QString& family, QDate& calDue)
{
    {
        DueDateSettings settings;
        // The contains check keeps an empty or unknown serial from reading anything; calDue is
        // then invalid and leads to the no-information branch.
        calDue = (!serial.isEmpty() && settings.contains(serial)) ? settings.value(serial).toDate()
                                                                  : QDate();
    }
    const QDate today = QDate::currentDate();
    // Three cases: no date, so ask from blank; expired, meaning today or earlier, so ask starting
    // from the old date; otherwise no dialog.
    if (!calDue.isValid()) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("No Cal Due information"),
                          QStringLiteral("No Cal Due Date has been specified for ") + family +
                              QStringLiteral(". You will need to enter one to continue."));
        calDue = QDateDialog::enterDate(family);
    } else if (today >= calDue) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("Expired Cal Due Date"),
                          QStringLiteral("The Cal Due Date on file for ") + family +
                              QStringLiteral(" is expired, you will need to enter a new to "
                                             "continue"));
        calDue = QDateDialog::enterDate(family, calDue);
    }
    // The dialog's answer meets the same strictly-after-today test, so an expired entry is refused
    // here.
    if (calDue.isValid() && calDue > today) {
        storeCalDueDate(serial, calDue);
        return true;
    }
    // calDue keeps the refused value for the caller.
    prompts().warning(QApplication::activeWindow(), QStringLiteral("Invalid Date"),
                      QStringLiteral("The Cal Due date provided is invalid or expired."));
    return false;
}

bool CTestEquipment::connectResource(const char* resource)
{
    // Retried on each connection until the resource manager opens; once the status is 0 it is
    // never reopened.
    if (resourceManagerStatus != 0) {
        resourceManagerStatus = viOpenDefaultRM(&defaultResourceManager);
        if (resourceManagerStatus != 0) {
            prompts().critical(
                QApplication::activeWindow(), QStringLiteral("Error"),
                QStringLiteral("Could not open a session to the VISA Resource Manager!"));
            lastStatus = resourceManagerStatus;
            return false;
        }
    }
    // An already connected driver returns at once, without identifying again or rechecking its due
    // date.
    if (connected) {
        lastStatus = 0;
        return true;
    }

    // Cleared on every new attempt so that only the latest refusal is reported.
    calDueRefused = false;
    // A failed open leaves connected false, with the VISA status in lastStatus.
    lastStatus = viOpen(defaultResourceManager, resource, VI_NULL, VI_NULL, &session);
    if (lastStatus != 0)
        return false;
    connected = true;
    resourceName = QByteArray(resource);
    // Virtual, so a derived override runs even when this is reached from a derived constructor's
    // body; it must come before the lookup because the serial keys the stored date.
    identify();

    {
        DueDateSettings settings;
        // A missing key yields an invalid QDate, which is handled as no date; an empty serial
        // skips the lookup.
        calDueDate = serial.isEmpty() ? QDate() : settings.value(serial).toDate();
    }
    const QDate today = QDate::currentDate();
    if (!calDueDate.isValid()) {
        warnNoCalDueDate();
        calDueDate = QDateDialog::enterDate(displayName);
    } else if (today >= calDueDate) {
        prompts().warning(
            QApplication::activeWindow(), QStringLiteral("Expired Cal Due Date"),
            QStringLiteral("The Cal Due Date on file for the ") + displayName +
                QStringLiteral(" is expired, you will need to enter a new to continue"));
        // The expired-date dialog is named for the model, the no-date dialog for the display name.
        calDueDate = QDateDialog::enterDate(model, calDueDate);
    }

    // Accepted only when strictly after today; on refusal the session opened above stays open
    // while connected becomes false.
    if (calDueDate.isValid() && calDueDate > today) {
        storeCalDueDate(serial, calDueDate);
        return true;
    }
    refuseCalDueDate();
    return false;
}

void CTestEquipment::warnNoCalDueDate() const
{
    prompts().warning(QApplication::activeWindow(), QStringLiteral("No Cal Due information"),
                      QStringLiteral("No Cal Due Date has been specified for the ") + displayName +
                          QStringLiteral(". You will need to enter one to continue."));
}

void CTestEquipment::refuseCalDueDate()
{
    prompts().warning(QApplication::activeWindow(), QStringLiteral("Invalid Date"),
                      QStringLiteral("The Cal Due date provided is invalid or expired."));
    connected = false;
    calDueRefused = true;
}

bool CTestEquipment::connectGpib(unsigned int address)
{
    // The timeout is set only on success, so a refused date leaves the session's timeout as it
    // was.
    const bool ok = connectResource(gpibResource(address).constData());
    if (ok)
        viSetAttribute(session, VI_ATTR_TMO_VALUE, 5000);
    return ok;
}

void CTestEquipment::identify()
{
    writeCommand(QByteArrayLiteral("*IDN?"));
    // KeepEmptyParts keeps field positions, so "A,,S,F" still puts an empty model at index 1;
    // readText has already stripped the line end after the firmware.
    const QStringList parts = readText(255).split(QLatin1Char(','), Qt::KeepEmptyParts);
    // Fewer than four fields, as from a failed read that splits into one empty field, leave all
    // four members unchanged.
    if (parts.size() > 3) {
        manufacturer = parts.at(0);
        model = parts.at(1);
        // A preset or typed serial wins over the instrument's.
        if (serial.isEmpty())
            serial = parts.at(2);
        firmware = parts.at(3);
    }
}

void CTestEquipment::askSerial(const QString& label)
{
    bool ok = false;
    const QString typed =
        prompts()
            .getText(nullptr, QStringLiteral("Enter Serial Number"), label, serial, &ok)
            .trimmed();
    // Escape leaves the serial unchanged with no message.
    if (!ok)
        return;
    if (typed.isEmpty()) {
        // The serial names the instrument on the report and keys its due date.
        prompts().warning(QApplication::activeWindow(), QStringLiteral("No Serial Number"),
                          QStringLiteral("No serial number was entered for the ") + displayName +
                              QStringLiteral(". The serial number is left as it was."));
        return;
    }
    serial = typed;
}

void CTestEquipment::askCalDueDate()
{
    calDueDate = askNewCalDueDate(model, calDueDate, serial);
}

// For example, address 18 gives "GPIB0::18::INSTR".
QByteArray CTestEquipment::gpibResource(unsigned int address)
{
    return QByteArrayLiteral("GPIB0::") + QByteArray::number(address) +
           QByteArrayLiteral("::INSTR");
}

QByteArray CTestEquipment::formatCommand(const char* format, ...)
{
    // QString's printf formats numbers in the C locale, unlike the C library's once the
    // application has taken the operator's locale.
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    // Converted to Latin-1 and cut to 63 bytes; a longer command is cut, including any line end at
    // its end.
    return text.toLatin1().left(63);
}

ViStatus CTestEquipment::writeCommand(const QByteArray& command)
{
    ViUInt32 written = 0;
    // The length is the array's byte count, so no terminating zero is sent; the status is returned
    // and the written count is discarded.
    return viWrite(session, reinterpret_cast<ViConstBuf>(command.constData()),
                   static_cast<ViUInt32>(command.size()), &written);
}

QByteArray CTestEquipment::readReply(ViUInt32 maxBytes, ViStatus* status, ViUInt32* count)
{
    // The byte beyond maxBytes stays zero, so the text is terminated even when the read fills
    // maxBytes.
    QByteArray buffer(static_cast<int>(maxBytes) + 1, '\0');
    ViUInt32 got = 0;
    const ViStatus result = viRead(session, reinterpret_cast<ViBuf>(buffer.data()), maxBytes, &got);
    if (status != nullptr)
        *status = result;
    if (count != nullptr)
        *count = got;
    // Built from zero-terminated data, so the reply ends at its first NUL; a read that wrote
    // nothing gives empty text.
    return QByteArray(buffer.constData());
}

QString CTestEquipment::readText(ViUInt32 maxBytes)
{
    // Trailing NULs, CR, LF and spaces are dropped: "ABC123 \r\n" gives "ABC123".
    const auto endsText = [](char c) { return c == '\0' || c == '\r' || c == '\n' || c == ' '; };
    const QByteArray reply = readReply(maxBytes);
    int end = reply.size();
    while (end > 0 && endsText(reply[end - 1]))
        --end;
    return QString::fromLatin1(reply.constData(), end);
}

double CTestEquipment::readReading(ViUInt32 maxBytes)
{
    ViStatus status = VI_SUCCESS;
    ViUInt32 count = 0;
    const QByteArray reply = readReply(maxBytes, &status, &count);
    // A failed status or an empty read skips parsing.
    const std::optional<double> value =
        (status < 0 || count == 0) ? std::nullopt : leadingNumber(reply);
    // No value becomes NaN, as does any magnitude of at least 9.9e37, such as 9.91E37.
    if (!value || isInvalidDataValue(*value))
        return std::numeric_limits<double>::quiet_NaN();
    return *value;
}

bool CTestEquipment::calibrationPassed()
{
    // Each failed or empty read uses one of kCalibrationReads tries; the first real reply decides.
    for (int i = 0; i < kCalibrationReads; ++i) {
        ViStatus status = VI_SUCCESS;
        ViUInt32 count = 0;
        const QByteArray reply = readReply(100, &status, &count);
        // Checked after the read, so a cancel during the read still gives false.
        if (vtos::cancelled())
            return false;
        if (status < 0 || count == 0)
            continue;
        // An answer that is no number is no pass; nor is any other than 0.
        return leadingNumber(reply) == 0.0;
    }
    // Reaching here means every try was empty, which counts as a failure.
    return false;
}

std::optional<double> CTestEquipment::readLineNumber()
{
    ViStatus status = VI_SUCCESS;
    ViUInt32 count = 0;
    QByteArray reply = readReply(255, &status, &count);
    // Unlike readReading, any status other than VI_SUCCESS, positive completion codes included,
    // gives nothing.
    if (status != VI_SUCCESS || count == 0)
        return std::nullopt;
    // Drops the last received byte, so "12.5\n" with count 5 becomes "12.5"; if an earlier NUL
    // made the text shorter, truncating to a larger size changes nothing.
    reply.truncate(int(count) - 1);
    const std::optional<double> value = leadingNumber(reply);
    if (value && isInvalidDataValue(*value))
        return std::nullopt;
    return value;
}

bool isInvalidDataValue(double value)
{
    // For example, 9.91e37 and -9.91e37 are invalid while 9.8e37 is not; NaN and the infinities
    // are invalid too.
    return !std::isfinite(value) || std::fabs(value) >= 9.9e37;
}

std::optional<double> leadingNumber(const QByteArray& text)
{
    const char* begin = text.constData();
    // qstrnlen stops at the first NUL, so the scan never passes the zero that readReply leaves.
    const char* end = begin + qstrnlen(begin, static_cast<uint>(text.size()));
    // from_chars neither skips blanks nor accepts a '+' sign, so both are handled here before
    // calling it.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // A second sign ("+-1") is no number, as for the C library.
    if (begin < end && (*begin == '+' || *begin == '-'))
        return std::nullopt;
    double value = 0.0;
    // The default general format also reads "inf" and "nan", hence the finiteness check below.
    const auto r = std::from_chars(begin, end, value);
    if (r.ec == std::errc::invalid_argument)
        return std::nullopt;
    // Out of range: the C library gives a huge value or zero; either is no reading.
    if (r.ec != std::errc())
        return std::nullopt;
    // "NAN" and "INF" are words, not readings.
    if (!std::isfinite(value))
        return std::nullopt;
    // A reply cut inside its exponent ("+1.23E", "1.5E-") is a bad reply, not the mantissa.
    const char* after = r.ptr;
    // from_chars stops before a dangling exponent and would give the mantissa: "+1.5E-" reads 1.5
    // with r.ptr at 'E', and stepping past 'E' and '-' reaches the end, so nothing is returned.
    // For "2E3", from_chars consumes all of it.
    if (after < end && (*after == 'e' || *after == 'E')) {
        ++after;
        if (after < end && (*after == '+' || *after == '-'))
            ++after;
        if (after == end || !std::isdigit(static_cast<unsigned char>(*after)))
            return std::nullopt;
    }
    // " -3.25V" gives -3.25: the blank is skipped, the '-' remembered, 3.25 read, and the text
    // after it ignored.
    return negative ? -value : value;
}

double replyToDouble(const QByteArray& text)
{
    return leadingNumber(text).value_or(0.0);
}
