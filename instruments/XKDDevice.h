// Wrapper of the XKD80A and XKD900A generator family's devices under test. It does not reach the
// family's library yet: it never opens, so it reports not connected, serial number 0 and device
// type 0.
#pragma once

#include "instruments/Device.h"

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
    QDate calDueDate() const { return calDue; }
    bool isUsedAsSignalGenerator() const { return usedAsSignalGenerator; }
    void setUsedAsSignalGenerator(bool used) { usedAsSignalGenerator = used; }
    // The model by device type: "XKD80A", "XKD900A", else "No Device Attached".
    QString modelName();

private:
    bool opened = false;
    QDate calDue;
    bool usedAsSignalGenerator = false;
};
