// Base of every lab instrument driver over VISA: the session, the identity the instrument gives,
// and the calibration due date that every connection is checked against.
#pragma once

#include "visa.h"

#include <QDate>
#include <QString>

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
    // "*IDN?" reply; a reply of fewer than four fields changes nothing.
    virtual void identify();

    // Lets the operator replace the due date; a date that is not after today keeps the old one.
    // The result is stored under the serial either way.
    void askCalDueDate();

    ViSession session = 0;
    ViStatus lastStatus = 0;
    bool connected = false;
    QString manufacturer;
    QString model;
    QString serial;
    QString firmware;
    QDate calDueDate;
    QString displayName;
};

// Stores a due date under a serial in "CalibrationEquipmentDueDates"; nothing for an empty one.
void storeCalDueDate(const QString& serial, const QDate& date);
// Lets the operator replace a due date in the date dialog named for the given text; a date that
// is not after today keeps the current one. The result is stored under the serial either way
// and returned.
QDate askNewCalDueDate(const QString& dialogName, const QDate& current, const QString& serial);
