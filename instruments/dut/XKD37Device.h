// Wrapper of the XKD37A family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/dut/Device.h"

class XKD37Device : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // The firmware number; the wrapper sets it when it opens a unit, 0 before.
    int32_t firmwareVersion() const { return firmware; }

private:
    bool opened = false;
    int32_t firmware = 0;
};
