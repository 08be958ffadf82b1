// Wrapper of the XKD37A signal generator over the family's library: open and close, the serial
// probe, and the outputs the generator tests play (CW, AM, FM, pulse and PSK on a carrier).
#pragma once

#include "instruments/dut/Device.h"

#include <array>

class XKD37Device : public Device
{
public:
    XKD37Device() = default;
    ~XKD37Device();

    bool open() override;
    void close() override;
    // Probes the serial number; statuses that mean the unit is gone close the wrapper.
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }
    // The firmware number the report prints: 1 once a unit has been opened, 0 before.
    int32_t firmwareVersion() const { return firmware; }

    // Each sets the carrier first, then the mode.
    void outputCw(double frequencyHz, double amplitudeDbm);
    void outputAm(double frequencyHz, double amplitudeDbm, double rateHz, double depthPercent,
                  int waveform);
    void outputFm(double frequencyHz, double amplitudeDbm, double rateHz, double deviationHz,
                  int waveform);
    void outputPulse(double frequencyHz, double amplitudeDbm, double periodS, double widthS);
    // 10 MHz BPSK, root-raised-cosine filtered (0.35), of pskPattern.
    void outputPsk(double frequencyHz, double amplitudeDbm);

    // The PSK data pattern, one bit per entry.
    static const std::array<int, 128> pskPattern;

private:
    int handle = -1;
    bool opened = false;
    int32_t serial = 0; // none opened yet; -1 after a close
    int32_t firmware = 0;
};
