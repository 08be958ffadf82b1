// Wrapper of the HW17A and HW380A tracking generators over the family's library: open and close
// of device 0, identity, a status probe, the output tone and the timebase correction.
#pragma once

#include "instruments/dut/Device.h"

class HWDevice : public Device
{
public:
    HWDevice() = default;
    ~HWDevice();

    bool open() override;
    void close() override;
    // Open and the unit's status check answers 0; a failing check does not close.
    bool isConnected() override;
    int32_t serialNumber() override;
    // 1 HW17A, 2 HW380A, as the library reports it.
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // The tone, then 100 ms for it to settle.
    void setFrequencyAmplitude(double frequencyHz, double amplitudeDbm);
    // Corrects the timebase from a tone at the nominal frequency f measured e Hz off: the new
    // correction is f / ((f + e) / c) for the unit's correction c. True when the unit took it.
    bool adjustTimebase(double nominalHz, double offsetHz);

private:
    int deviceNumber = 0;
    bool opened = false;
    int32_t serial = 0; // none opened yet; -1 after a close
    int32_t typeCode = 0;
};
