// Wrapper of the XKD80A and XKD900A generator family's devices under test. It does not reach the
// family's library yet: it never opens, so it reports not connected, serial number 0 and device
// type 0.
#pragma once

#include "instruments/dut/Device.h"

#include <QDate>
#include <QString>

class XKDDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // Opens the unit to serve as the phase-noise test system's signal generator, with its
    // due-date check; false while the wrapper cannot reach the library.
    bool connectAsEquipment();
    // The model of the generator of the last open; "No Device Attached" before any open.
    QString modelName() const;
    // The firmware version number the generator library reported; 0 before any open.
    int32_t firmwareVersion() const { return firmware; }
    // Set once the generator serves as the session's lab signal generator.
    bool isUsedAsSignalGenerator() const { return usedAsSignalGenerator; }
    void setUsedAsSignalGenerator(bool used) { usedAsSignalGenerator = used; }
    QDate calDueDate() const { return calDue; }

private:
    bool opened = false;
    int32_t typeCode = -1; // none opened yet
    int32_t firmware = 0;
    bool usedAsSignalGenerator = false;
    QDate calDue;
};
