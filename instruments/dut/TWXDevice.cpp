#include "instruments/dut/TWXDevice.h"

bool TWXDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void TWXDevice::close()
{
    opened = false;
}

bool TWXDevice::isConnected()
{
    return opened;
}

int32_t TWXDevice::serialNumber()
{
    return 0;
}

int32_t TWXDevice::deviceType()
{
    return 0;
}
