// Wrapper of the LT family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/dut/Device.h"

#include <QString>

class LTDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // The firmware text the library gave at the last open; empty before.
    QString firmwareString() const { return firmware; }

private:
    bool opened = false;
    QString firmware;
};
