// The session's hardware set: one wrapper per DUT family, the chamber fixtures, the microwave
// switch, the composite-DUT units and the slots of the lab equipment and passive items. Held by
// value in the session; tests and the Equipment page point to it.
#pragma once

#include "core/StandardType.h"
#include "instruments/lab/AG8769MSwitch.h"
#include "instruments/dut/HWDevice.h"
#include "instruments/dut/JDLTDevice.h"
#include "instruments/dut/KRDevice.h"
#include "instruments/dut/LTDevice.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/NVDevice.h"
#include "instruments/dut/NoDevice.h"
#include "instruments/dut/QDXDevice.h"
#include "instruments/dut/TWXDevice.h"
#include "instruments/dut/XKD37Device.h"
#include "instruments/dut/XKDDevice.h"
#include "instruments/dut/YLM700Device.h"
#include "instruments/dut/ZDDevice.h"
#include "instruments/DutComponent.h"

#include "SP6T.h"
#include "VORTA.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <array>
#include <vector>

class CTestEquipment;
struct PassiveDevice;

class Bench
{
public:
    Bench() = default;
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // The DUT wrapper of a kind, after storing the kind in it. The chamber lines and any value
    // outside the known kinds get noDevice, whose kind is left as it was.
    Device& selectDut(DeviceName name);
    // Closes every DUT wrapper that answers isConnected (an active probe for several families)
    // with true, in the order of closingOrder.
    void closeAllDevices();
    // The wrappers closeAllDevices goes through, in its order; the JDLT-7 and YLM700 wrappers
    // are not among them.
    std::vector<Device*> closingOrder();

    // The equipment slot of roles 0-9 and the passive slot of types 10-21. Any other value gets
    // a spare slot, emptied each time it is handed out, so it always reads as nothing there.
    CTestEquipment*& equipmentForRole(StandardType role);
    PassiveDevice*& passiveDeviceForType(StandardType type);

    // Lets the operator change the calibration due date of the role's equipment and returns the
    // resulting date. Without lab equipment in role 6, a connected KR or else MZ analyzer serving
    // as spectrum analyzer is asked; otherwise the date is invalid and nothing is shown.
    QDate askCalDueDate(StandardType role);
    // The serial of the role's equipment becomes the text; nothing when the slot is empty.
    void setEquipmentSerial(StandardType role, const QString& serial);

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

private:
    CTestEquipment* spareEquipment = nullptr;
    PassiveDevice* sparePassiveDevice = nullptr;
};
