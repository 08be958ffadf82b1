/*
 * Open always fails and leaves the wrapper closed, so it reports not connected, serial number 0
 * and device type 0.
 */
#include "instruments/QDXDevice.h"

bool QDXDevice::open()
{
    opened = false;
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
