// Wrapper of the JDLT-7 phase-noise reference source. The unit has no control interface: it is
// always taken as present, and its serial number is what the operator types on the Equipment page.
#pragma once

#include "instruments/dut/Device.h"

class JDLTDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    bool isOpen() const { return true; }

    // The typed serial as a decimal number (0 when none or not a number).
    int32_t serial = 0;
};
