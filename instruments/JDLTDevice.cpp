/*
 * Open always fails and leaves the wrapper closed, so it reports not connected, its stored serial
 * and device type 0.
 */
#include "instruments/JDLTDevice.h"

bool JDLTDevice::open()
{
    opened = false;
    return opened;
}

void JDLTDevice::close()
{
    opened = false;
}

bool JDLTDevice::isConnected()
{
    return opened;
}

int32_t JDLTDevice::serialNumber()
{
    return serial;
}

int32_t JDLTDevice::deviceType()
{
    return 0;
}
