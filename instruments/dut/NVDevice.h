// Wrapper of the NV290 family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/dut/Device.h"

#include <QString>

class NVDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    QString modelName() const;
    // major.minor.revision of the last open.
    QString firmwareString() const;

private:
    bool opened = false;
    int32_t firmwareMajor = 0;
    int32_t firmwareMinor = 0;
    int32_t firmwareRevision = 0;
};
