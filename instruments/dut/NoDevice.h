// The DUT of a session that has none (the chamber lines): never connects, serial number 0.
#pragma once

#include "instruments/dut/Device.h"

class NoDevice : public Device
{
public:
    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;
};
