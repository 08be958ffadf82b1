#include "instruments/dut/HWDevice.h"

bool HWDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void HWDevice::close()
{
    opened = false;
}

bool HWDevice::isConnected()
{
    return opened;
}

int32_t HWDevice::serialNumber()
{
    return 0;
}

int32_t HWDevice::deviceType()
{
    return 0;
}
