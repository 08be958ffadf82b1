// Wrapper of the ZD600 phase-noise test set over the family's library: finds the serial port its
// USB interface makes, opens it, switches the output, sets the supply and tuning voltages with
// their settling waits and reads back the supply diagnostics. Waits end early on the calling
// test's abort.
#pragma once

#include "instruments/dut/Device.h"

// The ZD600's USB identity: the maker's vendor id and the unit's product id.
constexpr int kZdUsbVendorId = 15067;
constexpr int kZdUsbProductId = 260;

// The number of the first serial port, in the order the system lists them, whose USB identity is
// the ZD600's: its name without "COM" as a decimal number; -1 when there is none.
int findZdComPort();

class ZDDevice : public Device
{
public:
    ZDDevice() = default;
    ~ZDDevice();

    bool open() override;
    void close() override;
    // Reads the diagnostics; a failing read closes the wrapper.
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // Each waits for the unit to settle: 6 s after the output or the supply, none after tuning.
    void setOutputEnabled(bool on);
    void setSupplyVoltage(double volts);
    void setTuningVoltage(double volts);
    // Tuning -1 V, supply 0.5 V, 3 s, output off.
    void powerDown();
    // Read back by the unit: volts, and milliamperes; NaN when the unit does not answer.
    double supplyVoltage();
    double supplyCurrent();

private:
    int handle = -1;
    bool opened = false;
    int32_t serial = 0;
    int32_t firmware = 0;
};
