/*
 * Looks up the bench's wrappers and slots by kind or role. Out-of-range values point at the
 * placeholder wrapper or at a spare slot, which is always null when handed out.
 */
#include "instruments/Bench.h"

#include "instruments/lab/CTestEquipment.h"
#include "instruments/DutWrapper.h"

Device& Bench::selectDut(DeviceName name)
{
    Device& device = dutWrapperFor(*this, name);
    // The chamber lines have no DUT wrapper, nor has any value outside the known kinds; the
    // placeholder's kind is never written.
    if (&device != &noDevice)
        device.kind = name;
    return device;
}

std::vector<Device*> Bench::closingOrder()
{
    return {&krDevice, &qdxDevice, &zdDevice, &twxDevice,   &ltDevice,
            &mzDevice, &nvDevice,  &hwDevice, &xkd37Device, &xkdDevice};
}

void Bench::closeAllDevices()
{
    closeConnectedDevices(closingOrder());
}

CTestEquipment*& Bench::equipmentForRole(StandardType role)
{
    if (isActiveStandard(role))
        return equipment[static_cast<std::size_t>(role)];
    spareEquipment = nullptr;
    return spareEquipment;
}

PassiveDevice*& Bench::passiveDeviceForType(StandardType type)
{
    // Passive types start at kFirstPassiveStandard, so the first passive type lands in slot 0.
    if (isPassiveStandard(type))
        return passiveDevices[static_cast<std::size_t>(type) - kFirstPassiveStandard];
    sparePassiveDevice = nullptr;
    return sparePassiveDevice;
}

QDate Bench::askCalDueDate(StandardType role)
{
    // Lab equipment in the slot wins; the analyzer fallback is reached only when the slot is
    // empty.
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
    return QDate();
}

void Bench::setEquipmentSerial(StandardType role, const QString& serial)
{
    // A role outside 0-9 gets the spare slot, which is null, so the serial is dropped.
    if (CTestEquipment* instrument = equipmentForRole(role))
        instrument->serial = serial;
}
