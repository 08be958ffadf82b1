#include "instruments/dut/ZDDevice.h"

bool ZDDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void ZDDevice::close()
{
    opened = false;
}

bool ZDDevice::isConnected()
{
    return opened;
}

int32_t ZDDevice::serialNumber()
{
    return 0;
}

int32_t ZDDevice::deviceType()
{
    return 0;
}
