// What one simulated XKD generator really is: its output level per front-end setting, its I/Q
// modulator's imbalance and DC, its temperature, and the flash contents it leaves the factory
// with (boot image and a calibration image that agrees with all of this).
#pragma once

#include "SimRecords.h"

#include <cstdint>
#include <vector>

namespace vtsim {

struct SimXkdTruth
{
    int type = 1;               // 0 XKD80A, 1 XKD900A
    double levelOffsetDb = 0.0; // the unit's level against the family's nominal
    double iqGain = 1.005;      // I path gain over Q
    double iqPhaseRad = 0.003;  // I carrier's phase lead over Q
    int dcI = 14;               // modulator DC in sample LSBs
    int dcQ = -9;
    double temperatureC = 31.5;
    int32_t calDate = 20240301;
    bool bootLoader = false;

    // From the unit's bench entry ("type", properties "levelOffsetDb", "iqGain", "iqPhaseRad",
    // "dcI", "dcQ", "temperatureC", "calDate", "bootLoader").
    static SimXkdTruth fromUnit(const DutUnit& unit);

    bool isXkd900() const { return type == 1; }
    // Output level in dBm at digital scale 0.5 for the front end's total attenuation
    // x = (2 - gain index) x 11 + attenuator step, at a frequency.
    double levelAtHalfScaleDbm(int attenuation, double frequencyHz) const;

    // The factory calibration image of the unit's model, as its bytes lie in flash.
    std::vector<uint8_t> factoryImage(bool dacHistoryFull) const;
    // The USB controller's boot image ("CY" sections and checksum) with the serial in its
    // UTF-16 placeholder.
    static std::vector<uint8_t> firmwareImage(long long serial);
    // True when an image's "CY" header and checksum hold.
    static bool firmwareChecksumValid(const uint8_t* data, std::size_t size);

    static constexpr uint16_t zeroPpmDacWord = 42654;
    static constexpr uint16_t dacStepsPerPpm = 4196;
};

} // namespace vtsim
