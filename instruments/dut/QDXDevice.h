// Wrapper of the QDX7800 family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/dut/Device.h"

#include <QString>

class QDXDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // major.minor.revision of the open unit; zeros when closed.
    QString firmwareString() const;

private:
    bool opened = false;
    int32_t firmwareMajor = 0;
    int32_t firmwareMinor = 0;
    int32_t firmwareRevision = 0;
};
