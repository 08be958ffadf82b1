// The kind of device under test, or chamber line, that a session is for.
#pragma once

#include <QString>

enum class DeviceName : int
{
    KR80A = 0,
    KR80C = 1,
    KR80D = 2,
    QDX7800 = 3,
    ZD600 = 4,
    PhaseNoiseTestSystem = 5,
    JDLT7 = 6,
    TWX3 = 7,
    TWX70 = 8,
    LT12A = 9,
    LT12B = 10,
    LT390A = 11,
    LT390B = 12,
    MZ700A = 13,
    MZ700B = 14,
    MZ700C = 15,
    MZ860B = 16,
    MZ860BOptIF = 17,
    MZ860C = 18,
    MZ860COptIF = 19,
    NV290 = 20,
    HW17A = 21,
    HW380A = 22,
    YLM700 = 23,
    XKD37A = 24,
    XKD80A = 25,
    XKD900A = 26,
    VortaForward = 27,
    VortaReverse = 28,
    SP6TMZ700 = 29,
    Agilent8769MMZ860 = 30,
    Agilent8769MMZ700 = 31,
    SP6TXKD900 = 32,
};

constexpr int kDeviceNameCount = 33;

// The model text: names the test-limits file and the session file's "dut". Not unique (17 reads
// as 16, 19 as 18, 32 as 29). Empty for a value outside 0-32.
QString deviceModelName(DeviceName name);

inline bool isValidDeviceName(int value)
{
    return value >= 0 && value < kDeviceNameCount;
}
