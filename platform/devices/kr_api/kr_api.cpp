#include "kr_api.h"

const char* krGetAPIVersion(void)
{
    return "1.4.2-sim";
}

const char* krGetErrorString(int status)
{
    switch (status) {
    case krDeviceDisconnectedErr:
        return "Device disconnected";
    case krDeviceNotOpenErr:
        return "Device not open";
    case krTransferTimeoutErr:
        return "Data transfer timed out";
    case krInvalidParameterErr:
        return "Invalid parameter";
    case krNullPtrErr:
        return "Null pointer argument";
    case krNoDeviceFoundErr:
        return "No KR80 device found";
    case krMaxDevicesOpenErr:
        return "Too many devices open";
    case krUnknownErr:
        return "Unspecified error";
    case krNoError:
        return "No error";
    case krSettingClampedWarn:
        return "Setting limited to the device's range";
    case krAdcOverflowWarn:
        return "ADC overflow: input level too high";
    case krUncalibratedDeviceWarn:
        return "Calibration data could not be read from the device";
    }
    return "Unrecognised status code";
}
