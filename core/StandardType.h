// The role of a piece of lab equipment: 0-9 active instruments, 10-21 passive items.
#pragma once

#include <QString>

enum class StandardType : int
{
    SigGen = 0,
    SigGen2 = 1,
    FuncGen = 2,
    PowMet = 3,
    UsbPowSens = 4,
    UsbPowSens2 = 5,
    SpecAn = 6,
    Vna = 7,
    Pna = 8,
    Mm = 9,
    PowerSensor = 10,
    PowerSensorFull = 11,
    PowerSensorLo = 12,
    PowerSensorHi = 13,
    Splitter = 14,
    Attenuator = 15,
    PhaseNoiseStandard = 16,
    DirectionalCouplerLo = 17,
    DirectionalCouplerHi = 18,
    PowerDivider = 19,
    CalibrationKit = 20,
    ConnectorGage = 21,
};

constexpr int kStandardTypeCount = 22;
constexpr int kActiveStandardCount = 10;  // roles 0-9
constexpr int kPassiveStandardCount = 12; // roles 10-21
constexpr int kFirstPassiveStandard = 10;

// Display text ("Signal Generator"); empty outside 0-21.
QString standardTypeName(StandardType type);
// Settings and JSON key ("sigGen"); empty outside 0-21.
QString standardTypeKey(StandardType type);
// JSON array key of the passive-equipment list: the key + "s", except that the four power-sensor
// roles share "powerSensors"; "s" outside 0-21.
QString standardTypeListKey(StandardType type);

inline bool isActiveStandard(StandardType type)
{
    const int v = static_cast<int>(type);
    return v >= 0 && v < kActiveStandardCount;
}

inline bool isPassiveStandard(StandardType type)
{
    const int v = static_cast<int>(type);
    return v >= kFirstPassiveStandard && v < kStandardTypeCount;
}
