#include "instruments/dut/QDXDevice.h"

bool QDXDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void QDXDevice::close()
{
    opened = false;
}

bool QDXDevice::isConnected()
{
    return opened;
}

int32_t QDXDevice::serialNumber()
{
    return 0;
}

int32_t QDXDevice::deviceType()
{
    return 0;
}

QString QDXDevice::firmwareString() const
{
    return QStringLiteral("%1.%2.%3").arg(firmwareMajor).arg(firmwareMinor).arg(firmwareRevision);
}
