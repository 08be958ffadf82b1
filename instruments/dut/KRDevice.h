// Wrapper of the KR80 family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/dut/Device.h"

#include <QDate>

class KRDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // Lets the operator replace the calibration due date the unit has as the lab spectrum
    // analyzer; a date that is not after today keeps the old one, which is stored again.
    void changeCalDueDate();
    // The firmware version number the library reported at the last open; 0 before.
    int32_t firmwareVersion() const { return firmware; }
    // Set while the unit serves as the session's lab spectrum analyzer.
    bool isUsedAsSpectrumAnalyzer() const { return usedAsSpectrumAnalyzer; }
    void setUsedAsSpectrumAnalyzer(bool used) { usedAsSpectrumAnalyzer = used; }
    QDate calDueDate() const { return calDue; }

    // Opens the unit to serve as the session's lab spectrum analyzer, with its due-date check;
    // false while the wrapper cannot reach the library.
    bool connectAsEquipment();

private:
    bool opened = false;
    int32_t firmware = 0;
    bool usedAsSpectrumAnalyzer = false;
    QDate calDue;
};
