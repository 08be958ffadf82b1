// The average power meter of the "Power Meter" role on GPIB. The Equipment page makes it with
// its display name and connects it with connectGpib. Readings that never came are NaN.
#pragma once

#include "instruments/lab/CTestEquipment.h"

#include <cstdint>

// The tick (ms) of the power meters' last three-pass fetch burst; one for all meters.
extern uint32_t lastFetchBurstTick;

class CPowerMeter : public CTestEquipment
{
public:
    explicit CPowerMeter(const QString& displayName);

    // One measurement with the expected level as the range hint, dBm.
    double measure(double expectedDbm);
    // Sets the frequency correction, then measures; with settle, measures again (up to five
    // times) until two readings agree within 0.1 dB. The channel is not used.
    double measurePower(int channel, double frequencyHz, double expectedDbm, bool settle);
    // Fetches the running average at the frequency; the first fetch after 10 s without a burst
    // fetches three times, so that a filter settled on an older level is flushed. The channel
    // and the expected level are not used.
    double fetchPower(int channel, double frequencyHz, double expectedDbm);
    void setAveraging(bool automatic, int count);
    // Zeroes and calibrates channel 1 against the reference; true only when the meter reports a
    // pass, then after the 30 s the meter needs to settle.
    bool zeroAndCalibrate();

private:
    void setFrequency(double frequencyHz);
};
