// Base of every lab instrument driver over VISA: the session, the identity the instrument gives,
// and the calibration due date that every connection is checked against.
#pragma once

#include "visa.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

// The VISA default resource manager that every driver and the Prowl client share; opened at
// the first connection, again after a failed open, and never closed.
extern ViSession defaultResourceManager;
// -1 before the first open, afterwards the status of the last open (0: open).
extern ViStatus resourceManagerStatus;

class CTestEquipment
{
public:
    explicit CTestEquipment(const QString& displayName);
    // Virtual so that the Equipment page may delete a driver through its bench slot.
    virtual ~CTestEquipment();

    CTestEquipment(const CTestEquipment&) = delete;
    CTestEquipment& operator=(const CTestEquipment&) = delete;

    // Opens the resource, identifies the instrument and checks its calibration due date, asking
    // the operator for a new one when none is stored or it has expired. The session stays open
    // even when the date is refused.
    bool connectResource(const char* resource);
    // connectResource of "GPIB0::<address>::INSTR"; a 5 s I/O timeout once connected.
    bool connectGpib(unsigned int address);

    // Fills manufacturer, model, serial (only when none was given) and firmware from the
    // "*IDN?" reply (its line end dropped); a reply of fewer than four fields changes nothing.
    virtual void identify();

    // Lets the operator replace the due date; a date that is not after today keeps the old one.
    // The result is stored under the serial either way.
    void askCalDueDate();

    ViSession session = 0;
    ViStatus lastStatus = 0;
    QByteArray resourceName; // the resource the session was opened to; empty before that
    bool connected = false;
    QString manufacturer;
    QString model;
    QString serial;
    QString firmware;
    QDate calDueDate;
    QString displayName;
    // The instrument answered, but the connection was refused for its calibration due date.
    bool calDueRefused = false;

protected:
    // The boxes of the due-date check, naming this instrument by its display name.
    void warnNoCalDueDate() const;
    // Says the date is invalid or expired and leaves the instrument found but not connected.
    void refuseCalDueDate();

    // Asks the operator for the serial ("Enter Serial Number" with this label), offering the one
    // the instrument has. Escape keeps it; so does an empty answer, which is refused with a
    // message.
    void askSerial(const QString& label);

    // "GPIB0::<address>::INSTR", the resource of a GPIB instrument.
    static QByteArray gpibResource(unsigned int address);

    // Formats a command as the instruments expect it: at most 63 characters, numbers always
    // with a decimal point whatever the operator's locale.
    static QByteArray formatCommand(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
    // Writes the command's bytes, without a terminating zero.
    ViStatus writeCommand(const QByteArray& command);
    // Reads one reply of at most maxBytes into a zero-filled buffer and gives it as
    // zero-terminated text; the status and byte count when asked for.
    QByteArray readReply(ViUInt32 maxBytes, ViStatus* status = nullptr, ViUInt32* count = nullptr);
    // One reply of at most maxBytes as text, without the NULs, line ends and spaces that end it:
    // what identities and serials are read with, so none is stored or printed with them.
    QString readText(ViUInt32 maxBytes);
    // The number of one reply of at most maxBytes; NaN when no reply came, it holds no number or
    // it is the instruments' invalid-data value, so that it fails every limit.
    double readReading(ViUInt32 maxBytes);
    // After a zeroing and calibration query: re-reads (the instrument answers when it is done)
    // until a reply comes, at most kCalibrationReads times; true when that reply is exactly 0.
    bool calibrationPassed();

    // One reply of at most 255 bytes read as a number after dropping its last byte (the line
    // end); nothing when the read did not end cleanly, nothing came, or it holds no number.
    std::optional<double> readLineNumber();

    static constexpr int kCalibrationReads = 5;
};

// The number an instrument gives for invalid or missing data (9.91E37), or one that is not
// finite: no reading.
bool isInvalidDataValue(double value);

// The number a reply starts with, read as the C library reads it (leading blanks skipped, the
// longest number taken) but always with a decimal point; nothing when no number starts it, the
// number is not finite ("NAN", "INF") or its exponent is cut short ("+1.23E").
std::optional<double> leadingNumber(const QByteArray& text);
// leadingNumber, 0 when the reply does not parse.
double replyToDouble(const QByteArray& text);

// Stores a due date under a serial in "CalibrationEquipmentDueDates"; nothing for an empty one.
void storeCalDueDate(const QString& serial, const QDate& date);
// Lets the operator replace a due date in the date dialog named for the given text; a date that
// is not after today keeps the current one. The result is stored under the serial either way
// and returned.
QDate askNewCalDueDate(const QString& dialogName, const QDate& current, const QString& serial);
// The due-date check of a device-under-test unit serving as lab equipment, its boxes naming it by
// family: the date stored under the serial when it is after today, else the operator's. calDue
// gets the date the check ended with; an accepted one is stored, a refused one is told with
// "Invalid Date". True when accepted.
bool checkUnitCalDueDate(const QString& serial, const QString& family, QDate& calDue);
