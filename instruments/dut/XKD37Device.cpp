#include "instruments/dut/XKD37Device.h"

bool XKD37Device::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void XKD37Device::close()
{
    opened = false;
}

bool XKD37Device::isConnected()
{
    return opened;
}

int32_t XKD37Device::serialNumber()
{
    return 0;
}

int32_t XKD37Device::deviceType()
{
    return 0;
}
