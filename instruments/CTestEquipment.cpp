/*
 * Connects lab instruments through VISA and keeps each one's calibration due date in settings
 * keyed by serial. connectResource opens the shared resource manager when needed, then opens the
 * session. It calls identify so the serial is known, then looks up the stored date and asks the
 * operator for a new one when the date is missing or expired. Only a date after today lets the
 * connection succeed. askCalDueDate and askNewCalDueDate let the date be replaced later and store
 * the result.
 */
#include "CTestEquipment.h"

#include "QDateDialog.h"
#include "app/AppSettings.h"
#include "app/PromptService.h"

#include <QApplication>

#include <array>
#include <cstdio>

ViSession defaultResourceManager = 0;
ViStatus resourceManagerStatus = -1;

void storeCalDueDate(const QString& serial, const QDate& date)
{
    // Without a serial there is no key, so the date is not kept.
    if (serial.isEmpty())
        return;
    DueDateSettings settings;
    settings.setValue(serial, date);
}

CTestEquipment::CTestEquipment(const QString& displayName) : displayName(displayName) {}

CTestEquipment::~CTestEquipment() = default;

QDate askNewCalDueDate(const QString& dialogName, const QDate& current, const QString& serial)
{
    const QDate entered = QDateDialog::enterDate(dialogName);
    const QDate result = (entered.isValid() && entered > QDate::currentDate()) ? entered : current;
    storeCalDueDate(serial, result);
    return result;
}

bool CTestEquipment::connectResource(const char* resource)
{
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
    // A driver that is already connected returns at once, without identifying again or checking
    // its date.
    if (connected) {
        lastStatus = 0;
        return true;
    }

    lastStatus = viOpen(defaultResourceManager, resource, VI_NULL, VI_NULL, &session);
    if (lastStatus != 0)
        return false;
    connected = true;
    identify();

    {
        DueDateSettings settings;
        // identify ran first, so an instrument given no serial is looked up under the serial it
        // reports.
        calDueDate = serial.isEmpty() ? QDate() : settings.value(serial).toDate();
    }
    const QDate today = QDate::currentDate();
    if (!calDueDate.isValid()) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("No Cal Due information"),
                          QStringLiteral("No Cal Due Date has been specified for the ") +
                              displayName +
                              QStringLiteral(". You will need to enter one to continue."));
        calDueDate = QDateDialog::enterDate(displayName);
    } else if (today >= calDueDate) {
        prompts().warning(
            QApplication::activeWindow(), QStringLiteral("Expired Cal Due Date"),
            QStringLiteral("The Cal Due Date on file for the ") + displayName +
                QStringLiteral(" is expired, you will need to enter a new to continue"));
        calDueDate = QDateDialog::enterDate(model);
    }

    // The date from either dialog is checked again here; only a valid date after today is stored
    // and accepted.
    if (calDueDate.isValid() && calDueDate > today) {
        storeCalDueDate(serial, calDueDate);
        return true;
    }
    prompts().warning(QApplication::activeWindow(), QStringLiteral("Invalid Date"),
                      QStringLiteral("The Cal Due date provided is invalid or expired."));
    connected = false;
    return false;
}

bool CTestEquipment::connectGpib(unsigned int address)
{
    char resource[64];
    std::snprintf(resource, sizeof resource, "GPIB0::%u::INSTR", address);
    const bool ok = connectResource(resource);
    if (ok)
        viSetAttribute(session, VI_ATTR_TMO_VALUE, 5000);
    return ok;
}

void CTestEquipment::identify()
{
    static const char query[] = "*IDN?";
    ViUInt32 count = 0;
    // 5 is the length of the query without its terminating zero.
    viWrite(session, reinterpret_cast<ViConstBuf>(query), 5, &count);

    std::array<unsigned char, 256> buffer{};
    // Reading at most 255 bytes into the zeroed 256-byte buffer leaves a zero at the end, so the
    // text conversion stops inside the buffer.
    viRead(session, buffer.data(), 255, &count);

    QString text = QString::fromLatin1(reinterpret_cast<const char*>(buffer.data()));
    text.replace(QLatin1Char('\n'), QChar(0));
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // The reply's first four comma-separated fields are taken as manufacturer, model, serial and
    // firmware; further fields are ignored.
    if (parts.size() > 3) {
        manufacturer = parts.at(0);
        model = parts.at(1);
        if (serial.isEmpty())
            serial = parts.at(2);
        firmware = parts.at(3);
    }
}

void CTestEquipment::askCalDueDate()
{
    // The dialog is named by the model that identify reported.
    calDueDate = askNewCalDueDate(model, calDueDate, serial);
}
