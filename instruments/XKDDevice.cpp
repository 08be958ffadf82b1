/*
 * Open always fails and leaves the wrapper closed, so it reports not connected, serial number 0
 * and device type 0.
 */
#include "instruments/XKDDevice.h"

bool XKDDevice::open()
{
    opened = false;
    return opened;
}

void XKDDevice::close()
{
    opened = false;
}

bool XKDDevice::isConnected()
{
    return opened;
}

int32_t XKDDevice::serialNumber()
{
    return 0;
}

int32_t XKDDevice::deviceType()
{
    return 0;
}
