/*
 * Maps device kinds to the bench's DUT wrappers and role numbers to equipment slots. selectDut
 * stamps the chosen kind onto the shared wrapper. The slot accessors return references so callers
 * can assign through them. For a role outside the valid range they hand back a spare pointer that
 * is reset to null on each such call, so anything written there is dropped. askCalDueDate and
 * setEquipmentSerial both go through the equipment accessor.
 */
#include "session/Bench.h"

#include "instruments/CTestEquipment.h"

Device& Bench::selectDut(DeviceName name)
{
    Device* device = nullptr;
    switch (name) {
    case DeviceName::KR80A:
    case DeviceName::KR80C:
    case DeviceName::KR80D:
        device = &krDevice;
        break;
    case DeviceName::QDX7800:
        device = &qdxDevice;
        break;
    case DeviceName::ZD600:
    case DeviceName::PhaseNoiseTestSystem:
        device = &zdDevice;
        break;
    case DeviceName::JDLT7:
        device = &jdltDevice;
        break;
    case DeviceName::TWX3:
    case DeviceName::TWX70:
        device = &twxDevice;
        break;
    case DeviceName::LT12A:
    case DeviceName::LT12B:
    case DeviceName::LT390A:
    case DeviceName::LT390B:
        device = &ltDevice;
        break;
    case DeviceName::MZ700A:
    case DeviceName::MZ700B:
    case DeviceName::MZ700C:
    case DeviceName::MZ860B:
    case DeviceName::MZ860BOptIF:
    case DeviceName::MZ860C:
    case DeviceName::MZ860COptIF:
        device = &mzDevice;
        break;
    case DeviceName::NV290:
        device = &nvDevice;
        break;
    case DeviceName::HW17A:
    case DeviceName::HW380A:
        device = &hwDevice;
        break;
    case DeviceName::YLM700:
        device = &ylm700Device;
        break;
    case DeviceName::XKD37A:
        device = &xkd37Device;
        break;
    case DeviceName::XKD80A:
    case DeviceName::XKD900A:
        device = &xkdDevice;
        break;
    default:
        // The chamber lines have no DUT wrapper, nor has any value outside the known kinds.
        return noDevice;
    }
    // Kinds that share a wrapper overwrite its kind: after selecting KR80A and then KR80C,
    // krDevice holds KR80C.
    device->kind = name;
    return *device;
}

std::vector<Device*> Bench::closingOrder()
{
    // Wrappers are passed to closeConnectedDevices in this list order.
    return {&krDevice, &qdxDevice, &zdDevice, &twxDevice,   &ltDevice,
            &mzDevice, &nvDevice,  &hwDevice, &xkd37Device, &xkdDevice};
}

void Bench::closeAllDevices()
{
    closeConnectedDevices(closingOrder());
}

CTestEquipment*& Bench::equipmentForRole(StandardType role)
{
    // The role number indexes the slot directly, so only a role that isActiveStandard accepts
    // reaches the array.
    if (isActiveStandard(role))
        return equipment[static_cast<std::size_t>(role)];
    spareEquipment = nullptr;
    return spareEquipment;
}

PassiveDevice*& Bench::passiveDeviceForType(StandardType type)
{
    // The slot is the type minus kFirstPassiveStandard.
    if (isPassiveStandard(type))
        return passiveDevices[static_cast<std::size_t>(type) - kFirstPassiveStandard];
    sparePassiveDevice = nullptr;
    return sparePassiveDevice;
}

QDate Bench::askCalDueDate(StandardType role)
{
    // A lab instrument in the role is asked first. Only when there is none, and the role is
    // SpecAn, are KR and then MZ tried.
    if (CTestEquipment* instrument = equipmentForRole(role)) {
        instrument->askCalDueDate();
        return instrument->calDueDate;
    }
    if (role == StandardType::SpecAn) {
        // A DUT-family analyzer may be serving as the lab spectrum analyzer.
        if (krDevice.isConnected()) {
            krDevice.changeCalDueDate();
            return krDevice.calDueDate();
        }
        if (mzDevice.isConnected()) {
            mzDevice.changeCalDueDate();
            return mzDevice.calDueDate();
        }
    }
    // An empty QDate means nothing answered for the role.
    return QDate();
}

void Bench::setEquipmentSerial(StandardType role, const QString& serial)
{
    // A role without an instrument falls to the null spare, so no serial is stored.
    if (CTestEquipment* instrument = equipmentForRole(role))
        instrument->serial = serial;
}
