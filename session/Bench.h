// The session's hardware set: one wrapper per DUT family, the chamber fixtures, the microwave
// switch, the composite-DUT units and the slots of the lab equipment and passive items. Held by
// value in the session; tests and the Equipment page point to it.
#pragma once

#include "instruments/AG8769MSwitch.h"
#include "instruments/HWDevice.h"
#include "instruments/JDLTDevice.h"
#include "instruments/KRDevice.h"
#include "instruments/LTDevice.h"
#include "instruments/MZDevice.h"
#include "instruments/NVDevice.h"
#include "instruments/NoDevice.h"
#include "instruments/QDXDevice.h"
#include "instruments/TWXDevice.h"
#include "instruments/XKD37Device.h"
#include "instruments/XKDDevice.h"
#include "instruments/YLM700Device.h"
#include "instruments/ZDDevice.h"
#include "session/DutComponent.h"

#include "SP6T.h"
#include "VORTA.h"

#include <QVector>

#include <array>

class CTestEquipment;
struct PassiveDevice;

class Bench
{
public:
    Bench() = default;
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    KRDevice krDevice;
    QDXDevice qdxDevice;
    ZDDevice zdDevice;
    JDLTDevice jdltDevice;
    TWXDevice twxDevice;
    LTDevice ltDevice;
    MZDevice mzDevice;
    NVDevice nvDevice;
    HWDevice hwDevice;
    YLM700Device ylm700Device;
    XKD37Device xkd37Device;
    XKDDevice xkdDevice;
    NoDevice noDevice;
    VORTA switchMatrix;
    SP6T sixWaySwitch;
    AG8769MSwitch ag8769mSwitch;
    QVector<DutComponent> dutComponents;

    // Lab equipment by role 0-9 and passive items by role 10-21 (slot = role - 10). The Bench
    // never deletes what they point to: the Equipment page creates and releases them.
    std::array<CTestEquipment*, 10> equipment{};
    std::array<PassiveDevice*, 12> passiveDevices{};
};
