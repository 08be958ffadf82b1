#include "instruments/dut/LTDevice.h"

bool LTDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void LTDevice::close()
{
    opened = false;
}

bool LTDevice::isConnected()
{
    return opened;
}

int32_t LTDevice::serialNumber()
{
    return 0;
}

int32_t LTDevice::deviceType()
{
    return 0;
}
