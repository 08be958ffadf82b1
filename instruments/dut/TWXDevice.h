// Wrapper of the TWX RF switch family's devices under test. It does not reach the family's library
// yet: it never opens, so it reports not connected, serial number 0 and device type 0.
#pragma once

#include "instruments/dut/Device.h"

class TWXDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // The model word of the switch's identify reply; 0 before the first open.
    uint32_t modelWord() const { return model; }

private:
    bool opened = false;
    uint32_t model = 0;
};
