#include "instruments/dut/NVDevice.h"

bool NVDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void NVDevice::close()
{
    opened = false;
}

bool NVDevice::isConnected()
{
    return opened;
}

int32_t NVDevice::serialNumber()
{
    return 0;
}

int32_t NVDevice::deviceType()
{
    return 0;
}

QString NVDevice::modelName() const
{
    return QStringLiteral("NV290");
}

QString NVDevice::firmwareString() const
{
    return QStringLiteral("%1.%2.%3").arg(firmwareMajor).arg(firmwareMinor).arg(firmwareRevision);
}
