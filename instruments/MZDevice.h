// Wrapper of the MZ family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/Device.h"

#include <QDate>
#include <QString>

class MZDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // Stops a running acquisition of an open unit; does nothing when none is open. Called on the
    // GUI thread after an aborted test's worker has ended.
    void abortIfOpen();

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // Lets the operator replace the calibration due date the unit has as the lab spectrum
    // analyzer; a date that is not after today keeps the old one, which is stored again.
    void changeCalDueDate();
    QDate calDueDate() const { return calDue; }

    // Opens the unit to serve as the session's lab spectrum analyzer, with its due-date check;
    // false while the wrapper cannot reach the library.
    bool connectAsEquipment();
    bool isUsedAsSpectrumAnalyzer() const { return usedAsSpectrumAnalyzer; }
    void setUsedAsSpectrumAnalyzer(bool used) { usedAsSpectrumAnalyzer = used; }
    // Selects the unit's timebase reference; nothing while no unit is open.
    void setTimebaseReference(uint8_t code);
    // The model by device type: "MZ700A" ... "MZ860C", else "No Device Attached".
    QString modelName();

private:
    bool opened = false;
    QDate calDue;
    bool usedAsSpectrumAnalyzer = false;
};
