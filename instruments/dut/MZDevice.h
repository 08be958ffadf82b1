// Wrapper of the MZ family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/dut/Device.h"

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
    // The model of the unit of the last open; "No Device Attached" before any open.
    QString modelName() const;
    // major.minor.revision of the last open.
    QString firmwareString() const;
    // Set while the unit serves as the session's lab spectrum analyzer.
    bool isUsedAsSpectrumAnalyzer() const { return usedAsSpectrumAnalyzer; }
    void setUsedAsSpectrumAnalyzer(bool used) { usedAsSpectrumAnalyzer = used; }
    QDate calDueDate() const { return calDue; }

    // Opens the unit to serve as the session's lab spectrum analyzer, with its due-date check;
    // false while the wrapper cannot reach the library.
    bool connectAsEquipment();
    // Selects the unit's timebase reference; nothing while no unit is open.
    void setTimebaseReference(uint8_t code);

private:
    bool opened = false;
    int32_t typeCode = -1; // none opened yet
    int32_t firmwareMajor = 0;
    int32_t firmwareMinor = 0;
    int32_t firmwareRevision = 0;
    bool usedAsSpectrumAnalyzer = false;
    QDate calDue;
};
