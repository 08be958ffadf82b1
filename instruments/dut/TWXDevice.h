// Wrapper of the TWX3 and TWX70 RF switches: the operator picks the switch's COM port, the driver
// opens it and the switch identifies itself; then the tests select its ports.
#pragma once

#include "instruments/dut/Device.h"

class TWXDevice : public Device
{
public:
    TWXDevice() = default;
    ~TWXDevice();

    // Asks for the COM port, opens it and identifies the switch; an open wrapper answers true at
    // once. A port whose switch does not identify is closed again.
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    // 0 for an 8-port switch (TWX3), 1 for a 4-port one (TWX70).
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }
    // The model word of the switch's identify reply; 0 while closed.
    uint32_t modelWord() const { return model; }

    // Connects switch port 1 to 8 (1 to 4 on a TWX70); false when closed, out of range or the
    // switch did not take it.
    bool selectPort(int port);

private:
    int handle = -1;
    bool opened = false;
    int32_t typeCode = 0;
    int32_t serial = 0;
    uint32_t model = 0;
};
