#include "instruments/dut/XKDDevice.h"

bool XKDDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void XKDDevice::close()
{
    opened = false;
}

bool XKDDevice::isConnected()
{
    return opened;
}

int32_t XKDDevice::serialNumber()
{
    return 0;
}

int32_t XKDDevice::deviceType()
{
    return 0;
}

bool XKDDevice::connectAsEquipment()
{
    opened = false;
    return opened;
}

QString XKDDevice::modelName() const
{
    switch (typeCode) {
    case 0:
        return QStringLiteral("XKD80A");
    case 1:
        return QStringLiteral("XKD900A");
    default:
        return QStringLiteral("No Device Attached");
    }
}
