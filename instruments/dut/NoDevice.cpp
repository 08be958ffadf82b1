/*
 * Every query returns false or 0, and close does nothing.
 */
#include "instruments/dut/NoDevice.h"

bool NoDevice::open()
{
    return false;
}

void NoDevice::close() {}

bool NoDevice::isConnected()
{
    return false;
}

int32_t NoDevice::serialNumber()
{
    return 0;
}

int32_t NoDevice::deviceType()
{
    return 0;
}
