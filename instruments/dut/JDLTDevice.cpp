/*
 * Stubs: open and probe always succeed, close does nothing, and the type code is 0.
 */
#include "instruments/dut/JDLTDevice.h"

bool JDLTDevice::open()
{
    return true;
}

void JDLTDevice::close() {}

bool JDLTDevice::isConnected()
{
    return true;
}

int32_t JDLTDevice::serialNumber()
{
    return serial;
}

int32_t JDLTDevice::deviceType()
{
    return 0;
}
